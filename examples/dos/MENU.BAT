@ECHO OFF
REM The KINTU menu session: the menu, then the chosen entry, again.
REM MDIR names the menu; KINTU writes MC (and MDIR after a switch) into
REM this command interpreter's environment and ends with the entry's number.
IF "%MDIR%"=="" SET MDIR=MAIN
:LOOP
KINTU
REM 0: nothing chosen. 100 and above: a fatal error, already reported.
IF NOT ERRORLEVEL 1 GOTO END
IF ERRORLEVEL 100 GOTO END
IF NOT EXIST %MDIR%%MC%.BAT GOTO END
CALL %MDIR%%MC%
GOTO LOOP
:END
