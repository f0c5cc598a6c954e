REM Greeting Asks for your name and greets you
REM HELP A parameter: the menu finds the placeholder below in this file,
REM HELP asks for its value before it hands the choice back, and stores it in
REM HELP the environment. The commands read it as the variable YOURNAME.
REM HELP The value is kept for the rest of the session and offered again.
REM Parameter: %YOURNAME%
echo "Hello, $YOURNAME!"
echo
echo "Press Enter to return to the menu."
read -r answer
