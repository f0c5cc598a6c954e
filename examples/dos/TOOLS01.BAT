REM Menu_state Shows what the menu handed to this file
REM HELP The menu hands its choice to the file it runs in environment
REM HELP variables: MC holds the entry's number, MDIR the menu's prefix.
REM HELP SET lists them with the rest of the environment.
SET
PAUSE
