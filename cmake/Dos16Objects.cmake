# The object files of the 16-bit build: NAME.o for NAME.cpp.
set(CMAKE_CXX_OUTPUT_EXTENSION .o)
set(CMAKE_CXX_OUTPUT_EXTENSION_REPLACE ON)
