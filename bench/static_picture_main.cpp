// kintu-static-picture FILE: the least a program can do for KINTU's first
// picture: write the bytes of the file (KINTU's output up to its first
// frame) to the terminal in raw mode and end at the first key. Linked
// statically, it is the floor that KINTU's start is measured against.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char picture[1 << 16];
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  ssize_t length = read(fd, picture, sizeof picture);
  close(fd);
  if (length <= 0) return 1;
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
  for (ssize_t done = 0; done < length;) {
    ssize_t n = write(STDOUT_FILENO, picture + done, static_cast<size_t>(length - done));
    if (n <= 0) break;
    done += n;
  }
  char key;
  ssize_t ignored = read(STDIN_FILENO, &key, 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  return 0;
}
