REM Example_files Lists the files of the example menus
REM HELP Lists the folder of this menu with ls -l.
REM HELP The menus are the files MAINnn.BAT and TOOLSnn.BAT; MAINK.CFG and
REM HELP TOOLSK.CFG are their shortcut files, made with kintu build.
ls -l -- "$(dirname -- "$MDIR")"
echo
echo "Press Enter to return to the menu."
read -r answer
