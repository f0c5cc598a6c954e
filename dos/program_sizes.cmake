# Writes SIZES.TXT of KINTU.EXE: the file, the code, the near data and bss,
# the stack and the memory asked for at EXEC, from the linker script's
# symbols in kintu.elf.
#   -DELF=kintu.elf -DEXE=KINTU.EXE -DOUTPUT=SIZES.TXT
execute_process(COMMAND nm ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
foreach(name __code_end __bss_end __stack_top __stack_guard __data_load __memory_end)
  if(NOT symbols MATCHES "(^|\n)([0-9a-fA-F]+) [A-Za-z] ${name}(\n|$)")
    message(FATAL_ERROR "${ELF} has no symbol ${name}")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_2}")
endforeach()
file(SIZE ${EXE} file)
math(EXPR stack "${__stack_top} - ${__stack_guard}")
math(EXPR memory "${__data_load} + ${__memory_end}")
file(WRITE ${OUTPUT} "file ${file}\ncode ${__code_end}\nnear_data_and_bss ${__bss_end}\nstack ${stack}\nmemory ${memory}\n")
