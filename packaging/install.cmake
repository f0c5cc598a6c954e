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
