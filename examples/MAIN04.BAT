REM Example_files Lists the files of the example menus
REM HELP Lists the directory examples with ls -l.
REM HELP The menus are the files MAINnn.BAT and TOOLSnn.BAT; MAINK.CFG and
REM HELP TOOLSK.CFG are their shortcut files, made with kintu build.
tput ed 2>/dev/null   # clear the screen below the title bar
ls -l examples
echo
echo "Press Enter to return to the menu."
read -r answer
