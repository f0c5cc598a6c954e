REM[SUBMENU] TOOLS 01
REM Tools A submenu with two parameters and an Esc entry
REM HELP This entry leads to another menu, TOOLSnn.BAT.
REM HELP Its first line is a directive: REM[SUBMENU] followed by the prefix of
REM HELP the other menu and the two-digit number of the entry to highlight.
REM HELP
REM HELP Choosing it switches menus at once; nothing of this file runs.
