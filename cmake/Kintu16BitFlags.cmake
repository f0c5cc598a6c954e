# The compiler flags of the 16-bit code, in one place: the DOS build of
# KINTU.EXE (cmake/Dos16Toolchain.cmake) and the core's 16-bit size check
# (tests/CMakeLists.txt) take them from here.
#
# -march=i386: plain -m16 would emit cmov and SSE, which a 386 lacks.
# -mregparm=3 (the first three arguments in registers), a stack aligned to
# 4 bytes and less cloning, partial inlining and hoisting make the code a
# tenth smaller; -fomit-frame-pointer (which Debian's compiler leaves off
# at -Os) takes off another 4 KB; every object of KINTU.EXE, the start-up
# code and the runtime included, is built alike (start.S calls only
# functions without arguments). -fstack-usage writes the frame sizes the check reads.
set(KINTU_16BIT_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector
  -fno-use-cxa-atexit -ffunction-sections -fdata-sections -fstack-usage
  -mregparm=3 -mpreferred-stack-boundary=2 -fno-ipa-cp-clone -fno-partial-inlining
  -fno-inline-functions-called-once -fno-code-hoisting -fomit-frame-pointer)
# What KINTU.EXE adds. -mstringop-strategy=libcall: the compiler's own rep
# movs and rep stos use 16-bit SI, DI and CX; memcpy and memset of
# dos/runtime.cpp use the 32-bit registers, which tables above 64 KB need.
set(KINTU_DOS_PROGRAM_FLAGS -fcf-protection=none -mstringop-strategy=libcall -Wall -Wextra)
