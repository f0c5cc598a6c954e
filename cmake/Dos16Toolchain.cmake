# The 16-bit DOS target: real-mode code for a 386, made by the g++ and the
# binutils Debian ships (g++-multilib). Used with -DKINTU_HOST=kintu_dos, as
# the top-level build and scripts/build-dos do; dos/CMakeLists.txt links the
# programs with the linker script of the small memory model.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
if(DEFINED ENV{CXX_DOS})
  set(CMAKE_CXX_COMPILER $ENV{CXX_DOS})
else()
  set(CMAKE_CXX_COMPILER g++)
endif()
# Nothing links without the DOS start-up code: the compiler checks build
# libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Objects named NAME.o, as dos/kintu.ld names the one it places apart.
set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/Dos16Objects.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Kintu16BitFlags.cmake)
# These flags alone: a CXXFLAGS in the environment is meant for the build
# machine's programs.
set(ENV{CXXFLAGS} "")
list(JOIN KINTU_16BIT_FLAGS " " kintu_flags)
list(JOIN KINTU_DOS_PROGRAM_FLAGS " " kintu_program_flags)
# Set on every configure, so that a change of the list reaches a build tree
# made before it.
set(CMAKE_CXX_FLAGS "${kintu_flags} ${kintu_program_flags}" CACHE STRING "The 16-bit flags" FORCE)
