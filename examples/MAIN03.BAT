REM Date_and_time Shows today's date and the time of day
REM HELP Runs the date command and waits for Enter.
REM HELP An underscore in a title stands for a blank.
date
echo
echo "Press Enter to return to the menu."
read -r answer
