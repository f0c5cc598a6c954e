# Makes KINTU.ZIP (see dos_archive.cmake):
#   cmake -DSOURCE_DIR=TREE -DDOS_EXE=KINTU.EXE -DVERSION=V -DDATE=YYYY-MM-DD
#         -DEPOCH=SECONDS -DZIP=zip -DOUT=KINTU.ZIP -P make_dos_archive.cmake
# Text files become DOS text (CR LF; the sources are ASCII, which code page
# 437 shares). Every entry gets the release's time and mode rw-r--r--, the
# entries go in sorted order and zip -X leaves out the extra fields of the
# build machine (owner, Unix times), so that the same tree gives the same
# bytes whatever the umask, the clock or the time zone.
cmake_minimum_required(VERSION 3.25)
foreach(name SOURCE_DIR DOS_EXE VERSION DATE EPOCH ZIP OUT)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make_dos_archive.cmake: -D${name}=... is missing")
  endif()
endforeach()

set(stage ${OUT}.files)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${OUT} ${OUT}.new)

set(entries)
# Copies from to the entry name of the archive, as it is.
function(add_binary from name)
  file(COPY_FILE ${from} ${stage}/${name} RESULT copied)
  if(copied)
    message(FATAL_ERROR "cannot copy ${from}: ${copied}")
  endif()
  set(entries ${entries} ${name} PARENT_SCOPE)
endfunction()
# Writes text, which must be printable ASCII, as DOS text into the entry name.
function(add_text text name)
  string(REPLACE "\r\n" "\n" text "${text}")
  if(text MATCHES "[^\t\n -~]")
    message(FATAL_ERROR "${name}: only printable ASCII is written as DOS text")
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${name} "${text}")
  set(entries ${entries} ${name} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${stage}/APPINFO ${stage}/BIN ${stage}/DOC/KINTU/EXAMPLES)
file(READ ${SOURCE_DIR}/packaging/dos/KINTU.LSM lsm)
string(CONFIGURE "${lsm}" lsm @ONLY)
add_text("${lsm}" APPINFO/KINTU.LSM)
add_binary(${DOS_EXE} BIN/KINTU.EXE)
# The example menu is DOS text in the tree already (CR LF, code page 437).
file(GLOB examples RELATIVE ${SOURCE_DIR}/examples/dos ${SOURCE_DIR}/examples/dos/*)
foreach(example ${examples})
  if(NOT example MATCHES "^[A-Z0-9_.-]+$")
    message(FATAL_ERROR "examples/dos/${example}: not an upper-case DOS file name")
  endif()
  if(example STREQUAL "MENU.BAT")
    add_binary(${SOURCE_DIR}/examples/dos/${example} BIN/MENU.BAT)
  else()
    add_binary(${SOURCE_DIR}/examples/dos/${example} DOC/KINTU/EXAMPLES/${example})
  endif()
endforeach()
file(READ ${SOURCE_DIR}/packaging/dos/README.TXT readme)
string(CONFIGURE "${readme}" readme @ONLY)
add_text("${readme}" DOC/KINTU/README.TXT)
file(READ ${SOURCE_DIR}/LICENSE license)
add_text("${license}" DOC/KINTU/LICENSE.TXT)

# Every name 8.3: one to eight characters, and a dot and one to three.
foreach(entry ${entries})
  string(REPLACE "/" ";" parts ${entry})
  foreach(part ${parts})
    set(base ${part})
    set(extension "")
    if(part MATCHES "^([^.]*)\\.(.*)$")
      set(base ${CMAKE_MATCH_1})
      set(extension ${CMAKE_MATCH_2})
      string(LENGTH "${extension}" length)
      if(length EQUAL 0 OR length GREATER 3)
        message(FATAL_ERROR "${entry}: ${part} is no DOS 8.3 name")
      endif()
    endif()
    string(LENGTH "${base}" length)
    if(length EQUAL 0 OR length GREATER 8 OR NOT "${base}${extension}" MATCHES "^[A-Z0-9_-]+$")
      message(FATAL_ERROR "${entry}: ${part} is no DOS 8.3 name")
    endif()
  endforeach()
endforeach()

list(SORT entries)
list(TRANSFORM entries PREPEND ${stage}/ OUTPUT_VARIABLE paths)
file(CHMOD ${paths} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND touch -d @${EPOCH} ${paths} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q -9 ${OUT}.new ${entries}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUT}.new ${OUT})
file(REMOVE_RECURSE ${stage})
