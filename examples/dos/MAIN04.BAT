REM Example_files Lists the files of the example menus
REM HELP Lists the menu files with DIR.
REM HELP The menus are the files MAINnn.BAT and TOOLSnn.BAT; MAINK.CFG and
REM HELP TOOLSK.CFG are their shortcut files, made with KINTU build.
DIR *.BAT
DIR *.CFG
PAUSE
