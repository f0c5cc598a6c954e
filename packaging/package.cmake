# The documentation's install rules, and the Debian package that CPack makes
# from all install rules (scripts/build-package, or cpack -G DEB in a build).
# Included from the top CMakeLists.txt.

find_program(KINTU_GZIP gzip REQUIRED)

# Compresses source into ${CMAKE_BINARY_DIR}/packaging/NAME.gz with gzip -9n:
# the compression Debian asks for, with no file name or time stamp inside, so
# that the same tree gives the same bytes. The path of the result goes into
# the variable named by out.
function(kintu_gzip source name out)
  set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KINTU_GZIP} -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  set(${out} ${copy}.gz PARENT_SCOPE)
endfunction()

# Directories made by an install are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages, compressed as man-db reads them everywhere.
file(GLOB KINTU_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.1)
set(KINTU_MAN_PAGES_GZ)
foreach(page ${KINTU_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  kintu_gzip(${page} ${name} compressed)
  list(APPEND KINTU_MAN_PAGES_GZ ${compressed})
endforeach()
install(FILES ${KINTU_MAN_PAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The example menus, with whatever folders examples/ holds (the DOS files
# among them), and a dos/examples/ folder when the tree has one.
set(KINTU_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KINTU_EXAMPLES_DIR})
if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/dos/examples)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/dos/examples/ DESTINATION ${KINTU_EXAMPLES_DIR}/dos)
endif()

# Installed, the example menus name each other by their installed folder
# (in the tree, by a path from its top), so that they work from any current
# directory; the manual page of kintu-menu names the installed paths. Both
# are done when installing, with the prefix of that install (the package's
# is /usr). A prefix with a blank cannot be a menu's target: the examples
# keep their targets then (as with "|", "&" or a backslash, which sed would take).
find_program(KINTU_SED sed REQUIRED)
install(CODE "set(kintu_gzip \"${KINTU_GZIP}\")
  set(kintu_sed \"${KINTU_SED}\")
  set(kintu_examples_dir \"${KINTU_EXAMPLES_DIR}\")
  set(kintu_bin_dir \"${CMAKE_INSTALL_BINDIR}\")
  set(kintu_man_dir \"${CMAKE_INSTALL_MANDIR}\")")
install(CODE [[
  set(kintu_examples "${CMAKE_INSTALL_PREFIX}/${kintu_examples_dir}")
  set(kintu_bin "${CMAKE_INSTALL_PREFIX}/${kintu_bin_dir}")
  if(IS_ABSOLUTE "${kintu_bin_dir}")
    set(kintu_bin "${kintu_bin_dir}")
  endif()
  string(LENGTH "${kintu_examples}/TOOLS" kintu_target_length)
  if(kintu_examples MATCHES "[ \t|&\\]" OR kintu_target_length GREATER 97)
    message(WARNING "The example menus keep targets relative to the source tree's top: "
      "${kintu_examples} holds a blank or is too long for a menu target")
  else()
    # sed keeps the files' bytes (CR LF line ends) as they are.
    file(GLOB kintu_example_files "$ENV{DESTDIR}${kintu_examples}/*.BAT" "$ENV{DESTDIR}${kintu_examples}/*.CFG")
    foreach(kintu_file ${kintu_example_files})
      execute_process(COMMAND "${kintu_sed}" -i
        -e "s|^\\(REM\\[SUBMENU\\] \\)examples/|\\1${kintu_examples}/|"
        -e "s|^\\(REM\\[ESCAPE\\] \\)examples/|\\1${kintu_examples}/|"
        -e "s|^\\(TRUE \\)examples/|\\1${kintu_examples}/|"
        "${kintu_file}" RESULT_VARIABLE kintu_failed)
      if(kintu_failed)
        message(FATAL_ERROR "cannot set the targets of ${kintu_file}")
      endif()
    endforeach()
  endif()
  set(kintu_page "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${kintu_man_dir}/man1/kintu-menu.1")
  if(IS_ABSOLUTE "${kintu_man_dir}")
    set(kintu_page "$ENV{DESTDIR}${kintu_man_dir}/man1/kintu-menu.1")
  endif()
  if(EXISTS "${kintu_page}.gz")
    execute_process(COMMAND "${kintu_gzip}" -dc "${kintu_page}.gz" OUTPUT_VARIABLE kintu_text
      RESULT_VARIABLE kintu_failed)
    if(kintu_failed)
      message(FATAL_ERROR "cannot read ${kintu_page}.gz")
    endif()
    string(REPLACE "/usr/local/bin/" "${kintu_bin}/" kintu_text "${kintu_text}")
    string(REPLACE "/usr/local/share/doc/kintu/examples" "${kintu_examples}" kintu_text "${kintu_text}")
    file(WRITE "${kintu_page}" "${kintu_text}")
    execute_process(COMMAND "${kintu_gzip}" -9nf "${kintu_page}" RESULT_VARIABLE kintu_failed)
    if(kintu_failed)
      message(FATAL_ERROR "cannot compress ${kintu_page}")
    endif()
    file(CHMOD "${kintu_page}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
]])

# KINTU.EXE beside the DOS examples (examples/dos/, with MENU.BAT that starts
# it) when the build has made one: the file that KINTU_DOS_EXE names, else
# KINTU.EXE at the top of the build tree or in one of its folders
# (dos/KINTU.EXE). Looked for when installing, so that a DOS target built
# after configuring is found, and nothing is missed when none exists.
set(KINTU_DOS_EXE "" CACHE FILEPATH "The KINTU.EXE to install beside the examples (default: found in the build tree)")
install(CODE "
  set(kintu_dos_exe \"${KINTU_DOS_EXE}\")
  if(kintu_dos_exe AND NOT EXISTS \"\${kintu_dos_exe}\")
    message(FATAL_ERROR \"KINTU_DOS_EXE names \${kintu_dos_exe}, which does not exist\")
  endif()
  if(NOT kintu_dos_exe)
    file(GLOB kintu_dos_exe \"${CMAKE_BINARY_DIR}/KINTU.EXE\" \"${CMAKE_BINARY_DIR}/*/KINTU.EXE\")
  endif()
  if(kintu_dos_exe)
    list(GET kintu_dos_exe 0 kintu_dos_exe)
    file(INSTALL \"\${kintu_dos_exe}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KINTU_EXAMPLES_DIR}/dos\"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()")

# What Debian wants in every package's documentation folder: the copyright
# file and the changelog. They and the lintian overrides are of the package
# only: a component that cmake --install leaves out and CPack installs
# (CPACK_INSTALL_CMAKE_PROJECTS below).
kintu_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog.Debian KINTU_CHANGELOG_GZ)
add_custom_target(kintu-packaging-files ALL DEPENDS ${KINTU_MAN_PAGES_GZ} ${KINTU_CHANGELOG_GZ})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${KINTU_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# Lintian's tags that this package draws on purpose, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kintu COMPONENT debian EXCLUDE_FROM_ALL)

# The package's version and maintainer come from the changelog's latest entry,
# "kintu (VERSION-REVISION) ...", whose version must be the project's.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog KINTU_CHANGELOG_TOP LIMIT_COUNT 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog KINTU_CHANGELOG_SIGNER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT KINTU_CHANGELOG_TOP MATCHES "^kintu \\(([^-)]+)-([^)]+)\\)"
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog: its latest entry is not for version ${PROJECT_VERSION}-N "
    "(${KINTU_CHANGELOG_TOP}); add an entry for this version before making a package")
  set(KINTU_DEBIAN_REVISION 0)
else()
  set(KINTU_DEBIAN_REVISION ${CMAKE_MATCH_2})
endif()
string(REGEX REPLACE "^ -- (.*>).*$" "\\1" KINTU_CHANGELOG_SIGNER "${KINTU_CHANGELOG_SIGNER}")
set(KINTU_PACKAGE_MAINTAINER "${KINTU_CHANGELOG_SIGNER}" CACHE STRING "The Debian package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kintu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KINTU_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KINTU_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu for batch files in a terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"KINTU shows a menu of numbered batch files as a full-screen pick list with a
title bar, a running clock and a status line. It shows each entry's help,
asks for the values the chosen file needs and hands the choice back to the
shell that started it.

kintu-menu runs a menu in a loop and runs the chosen files with sh;
kintu-env makes and reads the memory image through which the choice is
handed over. Example menus are in /usr/share/doc/kintu/examples.")
# Depends: from the shared libraries the programs are linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# Everything cmake --install puts in, then the package's own component.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};kintu;ALL;/"
  "${CMAKE_BINARY_DIR};kintu;debian;/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
