# Links the core's 16-bit objects in the small memory model and fails when
# the program would not fit a DOS machine: code over 52 KB (the room the
# opt-in features need is kept free within the 64 KB segment), near data
# and a 16 KB stack over the 64 KB data segment, a stack frame over 4 KB, or
# an instruction a 386 lacks. With PROGRAM_SIZES (SIZES.TXT of the DOS
# build) KINTU.EXE itself, core and DOS host, is held to the same code
# limit.
#   -DOBJECTS=a.o,b.o,...  -DLINKER_SCRIPT=small_model.ld  -DOUTPUT=kintu16.elf
#   [-DPROGRAM_SIZES=build/dos/SIZES.TXT]
string(REPLACE "," ";" objects "${OBJECTS}")
set(code_limit 53248)
set(segment 65536)
set(stack 16384)
set(frame_limit 4096)
set(failures "")

# Relocations that overflow 16 bits are reported but do not stop the link:
# the sizes below say by how much the data is too big.
execute_process(
  COMMAND ld -m elf_i386 --gc-sections --no-check-sections --noinhibit-exec
    -T ${LINKER_SCRIPT} -e kintu_16bit_start -o ${OUTPUT} ${objects}
  OUTPUT_VARIABLE link_output ERROR_VARIABLE link_output RESULT_VARIABLE rc)
if(link_output MATCHES "undefined reference")
  message(FATAL_ERROR "the 16-bit link misses symbols:\n${link_output}")
endif()
if(NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "the 16-bit link failed:\n${link_output}")
endif()

execute_process(COMMAND size -A ${OUTPUT} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "size failed on ${OUTPUT}")
endif()
set(code 0)
set(data 0)
string(REPLACE "\n" ";" lines "${sections}")
foreach(line ${lines})
  if(line MATCHES "^(\\.[A-Za-z0-9_.]+) +([0-9]+) +[0-9]+")
    set(name ${CMAKE_MATCH_1})
    set(bytes ${CMAKE_MATCH_2})
    if(name STREQUAL ".text")
      math(EXPR code "${code} + ${bytes}")
    elseif(name MATCHES "^\\.(rodata|init_array|data|bss)$")
      math(EXPR data "${data} + ${bytes}")
    elseif(NOT name MATCHES "^\\.(debug|comment|note|symtab|strtab|shstrtab)")
      list(APPEND failures "section ${name} (${bytes} bytes) is neither code nor data")
    endif()
  endif()
endforeach()
math(EXPR data_and_stack "${data} + ${stack}")
message(STATUS "code ${code} bytes (limit ${code_limit})")
message(STATUS "near data ${data} bytes + ${stack} stack = ${data_and_stack} (limit ${segment})")
if(code GREATER code_limit)
  list(APPEND failures "code is ${code} bytes, over ${code_limit}")
endif()
if(data_and_stack GREATER segment)
  math(EXPR excess "${data_and_stack} - ${segment}")
  list(APPEND failures "near data ${data} + stack ${stack} is ${excess} bytes over ${segment}")
endif()

if(PROGRAM_SIZES)
  if(NOT EXISTS ${PROGRAM_SIZES})
    message(FATAL_ERROR "no ${PROGRAM_SIZES}: KINTU.EXE was not built")
  endif()
  file(STRINGS ${PROGRAM_SIZES} program_lines)
  set(program_code "")
  foreach(line ${program_lines})
    if(line MATCHES "^([a-z_]+) ([0-9]+)$")
      set(program_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(NOT DEFINED program_code OR program_code STREQUAL "")
    message(FATAL_ERROR "${PROGRAM_SIZES} gives no code size")
  endif()
  message(STATUS "KINTU.EXE: code ${program_code} bytes (limit ${code_limit}), "
    "${program_memory} bytes of memory asked for at EXEC, file ${program_file} bytes")
  if(program_code GREATER code_limit)
    list(APPEND failures "KINTU.EXE's code is ${program_code} bytes, over ${code_limit}")
  endif()
endif()

# Stack frames, from the .su file the compiler writes beside each object.
set(largest 0)
set(largest_name "")
foreach(object ${objects})
  string(REGEX REPLACE "\\.o(bj)?$" ".su" usage ${object})
  if(NOT EXISTS ${usage})
    message(FATAL_ERROR "no stack usage file ${usage}")
  endif()
  file(STRINGS ${usage} frames)
  foreach(frame ${frames})
    if(frame MATCHES "^(.*)\t([0-9]+)\t")
      set(bytes ${CMAKE_MATCH_2})
      string(REGEX REPLACE "^.*/" "" where "${CMAKE_MATCH_1}")
      if(bytes GREATER largest)
        set(largest ${bytes})
        set(largest_name "${where}")
      endif()
      if(bytes GREATER frame_limit)
        list(APPEND failures "stack frame of ${bytes} bytes: ${where}")
      endif()
    endif()
  endforeach()
endforeach()
message(STATUS "largest stack frame ${largest} bytes: ${largest_name} (limit ${frame_limit})")

# Instructions past the 386: cmov, the 486's bswap/cmpxchg/xadd, cpuid,
# rdtsc, the P6 float compares, MMX and SSE registers.
execute_process(COMMAND objdump -d -m i8086 ${OUTPUT} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${OUTPUT}")
endif()
string(REGEX MATCHALL "\t(cmov[a-z]*|bswap|cmpxchg[a-z0-9]*|xadd|cpuid|rdtsc|f[u]?comip?|[a-z]+ +[^\n]*%[xy]mm[0-9]+|[a-z]+ +[^\n]*%mm[0-9])[^\n]*"
  newer "${listing}")
if(newer)
  list(LENGTH newer count)
  list(GET newer 0 first)
  list(APPEND failures "${count} instructions a 386 lacks, the first:${first}")
endif()

if(failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "the core does not fit the 16-bit target:\n  ${report}")
endif()
