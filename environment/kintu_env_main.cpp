// Placeholder entry point until the image tool lands.
int main() { return 0; }
