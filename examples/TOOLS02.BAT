REM System Shows the system's name and the free space here
uname -a
echo
df -h .
echo
echo "Press Enter to return to the menu."
read -r answer
