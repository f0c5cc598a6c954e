REM Menu_state Shows what the menu handed to this file
REM HELP The menu hands its choice to the file it runs in environment
REM HELP variables: MC holds the entry's number, MDIR the menu's prefix.
echo "MC   = $MC"
echo "MDIR = $MDIR"
echo
echo "Press Enter to return to the menu."
read -r answer
