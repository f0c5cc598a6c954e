# The install rules of the programs, their manual pages and completions and
# the example menus, which cmake --install and the Debian package (debian/)
# use alike. Included from the top CMakeLists.txt.
include(GNUInstallDirs)

# The version and date of a release are those of the latest entry of
# debian/changelog, "kintu (VERSION) ..." and its " -- NAME <MAIL>  DATE" line;
# its version must be the project's. SOURCE_DATE_EPOCH, when set, gives the
# date instead, as reproducible builds have it.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog KINTU_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KINTU_CHANGELOG_TOP MATCHES "^kintu \\(([^)]+)\\) "
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog: its latest entry (${KINTU_CHANGELOG_TOP}) is not for "
    "version ${PROJECT_VERSION} of CMakeLists.txt; give both the same version")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KINTU_RELEASE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog KINTU_CHANGELOG_SIGNER REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" KINTU_CHANGELOG_DATE "${KINTU_CHANGELOG_SIGNER}")
  execute_process(COMMAND date -u -d "${KINTU_CHANGELOG_DATE}" +%s
    OUTPUT_VARIABLE KINTU_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND date -u -d @${KINTU_RELEASE_EPOCH} +%Y-%m-%d
  OUTPUT_VARIABLE KINTU_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

find_program(KINTU_GZIP gzip REQUIRED)

# Directories made by an install are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS kintu kintu-env RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/kintu-menu DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, their .TH line given the release's version and date,
# compressed with gzip -9n: the compression Debian asks for, with no file
# name or time stamp inside, so that the same tree gives the same bytes.
file(GLOB KINTU_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.1)
set(KINTU_VERSION ${PROJECT_VERSION})
set(KINTU_MAN_PAGES_GZ)
foreach(page ${KINTU_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(configured ${CMAKE_BINARY_DIR}/man/${name})
  configure_file(${page} ${configured} @ONLY)
  add_custom_command(OUTPUT ${configured}.gz
    COMMAND ${KINTU_GZIP} -9nkf ${configured}
    DEPENDS ${configured} VERBATIM)
  list(APPEND KINTU_MAN_PAGES_GZ ${configured}.gz)
endforeach()
add_custom_target(kintu-man-pages ALL DEPENDS ${KINTU_MAN_PAGES_GZ})
install(FILES ${KINTU_MAN_PAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Bash completion, where bash-completion loads it on demand.
install(FILES ${CMAKE_SOURCE_DIR}/completions/kintu-env ${CMAKE_SOURCE_DIR}/completions/kintu-menu
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)

# The example menus, with whatever folders examples/ holds (the DOS files
# among them), and KINTU.EXE beside the DOS examples when the build makes it.
set(KINTU_EXAMPLES_DIR ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KINTU_EXAMPLES_DIR})
if(KINTU_DOS)
  install(FILES ${KINTU_DOS_DIR}/KINTU.EXE DESTINATION ${KINTU_EXAMPLES_DIR}/dos)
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

