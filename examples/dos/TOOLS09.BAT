REM[ESCAPE] MAIN 02
REM Back Returns to the main menu (Esc does the same)
REM HELP An ESCAPE entry: like a SUBMENU entry it names another menu, and Esc
REM HELP in this menu chooses it, wherever the bar stands.
