REM Greeting Asks for your name and greets you
REM HELP A parameter: the menu finds the placeholder below in this file,
REM HELP asks for its value before it hands the choice back, and stores it in
REM HELP the environment, where this file reads it as %YOURNAME%.
REM HELP The value is kept for the rest of the session and offered again.
ECHO Hello, %YOURNAME%!
PAUSE
