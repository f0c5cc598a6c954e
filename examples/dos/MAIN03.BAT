REM Date_and_time Shows today's date and the time of day
REM HELP Shows the date and the time with DATE and TIME.
REM HELP An underscore in a title stands for a blank.
DATE
TIME
PAUSE
