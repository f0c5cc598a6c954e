REM Secret Asks for a secret blind, then tells only its length
REM HELP A blind parameter: its placeholder ends in noecho (in lower case),
REM HELP so each key shows as a star. The variable is SECRETNOECHO.
REM HELP This entry never prints the secret itself, only how long it is.
REM Parameter: %SECRETnoecho%
echo "Your secret is ${#SECRETNOECHO} characters long."
echo
echo "Press Enter to return to the menu."
read -r answer
