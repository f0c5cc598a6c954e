REM System Shows the DOS version and the free memory
VER
MEM
PAUSE
