REM Secret Asks for a secret blind, then only says it has one
REM HELP A blind parameter: its placeholder ends in noecho (in lower case),
REM HELP so each key shows as a star. The variable is SECRETNOECHO.
REM HELP This entry never shows the secret itself.
REM Parameter: %SECRETnoecho%
IF "%SECRETNOECHO%"=="" ECHO No secret was given.
IF NOT "%SECRETNOECHO%"=="" ECHO A secret was given; it stays in the environment.
PAUSE
