# KINTU.ZIP, the archive for DOS users, laid out as a FreeDOS package:
#   APPINFO/KINTU.LSM          the package's description
#   BIN/KINTU.EXE, BIN/MENU.BAT
#   DOC/KINTU/README.TXT, DOC/KINTU/LICENSE.TXT
#   DOC/KINTU/EXAMPLES/        the example menu (MAIN and TOOLS)
# Made into dos/ of the build tree by make_dos_archive.cmake, the same bytes
# from the same tree. Included from the top CMakeLists.txt where KINTU_DOS is
# on (after dos/, which sets KINTU_DOS_DIR).
find_program(KINTU_ZIP zip REQUIRED)
file(GLOB KINTU_DOS_EXAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/dos/*)
set(KINTU_DOS_ARCHIVE ${KINTU_DOS_DIR}/KINTU.ZIP)
# The definitions that the script takes besides OUT; the tests run it too.
set(KINTU_DOS_ARCHIVE_SCRIPT ${CMAKE_SOURCE_DIR}/packaging/make_dos_archive.cmake)
set(KINTU_DOS_ARCHIVE_DEFINITIONS
  -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
  -DDOS_EXE=${KINTU_DOS_DIR}/KINTU.EXE
  -DVERSION=${PROJECT_VERSION}
  -DDATE=${KINTU_RELEASE_DATE}
  -DEPOCH=${KINTU_RELEASE_EPOCH}
  -DZIP=${KINTU_ZIP})
add_custom_command(OUTPUT ${KINTU_DOS_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} ${KINTU_DOS_ARCHIVE_DEFINITIONS} -DOUT=${KINTU_DOS_ARCHIVE}
    -P ${KINTU_DOS_ARCHIVE_SCRIPT}
  DEPENDS ${KINTU_DOS_DIR}/KINTU.EXE ${KINTU_DOS_EXAMPLES} ${CMAKE_SOURCE_DIR}/LICENSE
    ${CMAKE_SOURCE_DIR}/packaging/dos/README.TXT ${CMAKE_SOURCE_DIR}/packaging/dos/KINTU.LSM
    ${KINTU_DOS_ARCHIVE_SCRIPT}
  COMMENT "Making KINTU.ZIP"
  VERBATIM)
add_custom_target(kintu_dos_archive ALL DEPENDS ${KINTU_DOS_ARCHIVE})
# KINTU.EXE is the output of a command in dos/: the target that makes it
# comes first, since the command's output is not seen across folders.
add_dependencies(kintu_dos_archive kintu_dos)
