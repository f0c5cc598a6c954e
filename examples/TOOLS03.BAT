REM Copy_plan Asks for two parameters, shows what it would copy
REM HELP Two placeholders on one line give two parameters, asked for in one
REM HELP window. This entry copies nothing; it only shows the plan.
REM Parameters: %SOURCE% %TARGET%
echo "Would copy: $SOURCE"
echo "        to: $TARGET"
echo
echo "Press Enter to return to the menu."
read -r answer
