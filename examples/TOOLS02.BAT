REM System Shows the system's name and the free space here
tput ed 2>/dev/null   # clear the screen below the title bar
uname -a
echo
df -h .
echo
echo "Press Enter to return to the menu."
read -r answer
