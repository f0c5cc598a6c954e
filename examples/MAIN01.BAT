REM Welcome Start here: press F1 for a tour of the keys
REM HELP Welcome to the KINTU example menu.
REM HELP
REM HELP Each entry of this menu is a batch file, examples/MAINnn.BAT. Its first REM line gives the title
REM HELP shown in the list and the detail shown on the bottom line.
REM HELP These lines are its help text: every line that begins with REM HELP.
REM HELP
REM HELP Moving in this window:
REM HELP   Up, Down        one line up or down
REM HELP   PgUp, PgDn      twelve lines up or down
REM HELP   Left, Right     one column left or right (this line is long on purpose: the window scrolls sideways)
REM HELP   Home            back to the top left
REM HELP   End             to the last line
REM HELP   Esc             back to the menu
REM HELP
REM HELP In the menu:
REM HELP   arrows, PgUp, PgDn, Home, End     move the bar
REM HELP   letters                           jump to the entry whose title begins with them
REM HELP   Enter or a click on the bar       run the entry
REM HELP   F1 (or both mouse buttons)        this help
REM HELP   F2                                information about the menu and the system
REM HELP   Esc (or the right mouse button)   leave the menu
REM HELP
REM HELP The arrows on the window's bottom border show where more text lies.
echo "Hello from the KINTU example menu."
echo "This entry is examples/MAIN01.BAT; its commands run with sh."
echo "The menu handed back MC=$MC."
echo
echo "Press Enter to return to the menu."
read -r answer
