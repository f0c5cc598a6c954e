REM Copy_plan Asks for two parameters, shows what it would copy
REM HELP Two placeholders on one line give two parameters, asked for in one
REM HELP window. This entry copies nothing; it only shows the plan.
ECHO Would copy: %SOURCE%
ECHO         to: %TARGET%
PAUSE
