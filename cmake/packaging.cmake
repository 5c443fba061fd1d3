# Installation beyond the programs (which the top CMakeLists.txt installs to
# ${CMAKE_INSTALL_BINDIR}) and the Debian package.
include(GNUInstallDirs)

# Manual pages: the programs' in section 1, the files' in section 5.
# Installed gzip-compressed (without a time stamp in the gzip header) where
# gzip exists, as Debian expects; plain otherwise.
set(MCS_MAN_PAGES mcsboot.1 mcsdata.1 mcsinfo.1 mcstools.5)
find_program(MCS_GZIP gzip)
set(man_outputs)
foreach(page IN LISTS MCS_MAN_PAGES)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  set(src ${CMAKE_SOURCE_DIR}/man/${page})
  if(MCS_GZIP AND NOT WIN32)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${MCS_GZIP} -9 -n -c ${src} > ${gz}
      DEPENDS ${src}
      COMMENT "Compressing manual page ${page}"
      VERBATIM)
    list(APPEND man_outputs ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  else()
    install(FILES ${src} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
if(man_outputs)
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
endif()

# Bash completion, where bash-completion looks for it by the command's name:
# one file for the three programs, installed under each name.
foreach(program mcsboot mcsdata mcsinfo)
  install(FILES ${CMAKE_SOURCE_DIR}/completions/mcstools.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The licence: LICENSE under share/doc/mcstools for `make install`; the
# Debian package carries it instead as share/doc/mcstools/copyright in the
# machine-readable form Debian reads (made here from LICENSE, so the text is
# written once).
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mcstools COMPONENT licence)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
string(FIND "${licence_text}" "Permission" licence_start)
string(SUBSTRING "${licence_text}" ${licence_start} -1 licence_text)
string(STRIP "${licence_text}" licence_text)
string(REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
string(REPLACE "\n" "\n " licence_text "${licence_text}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mcstools

Files: *
Copyright: 2027 the mcstools authors
License: Expat
 ${licence_text}
")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mcstools
  COMPONENT debian EXCLUDE_FROM_ALL)

# The pages as written render without warnings (part of `make test`).
if(MCS_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_program(MCS_GROFF groff)
  if(MCS_GROFF)
    add_test(NAME ManPages.RenderWithoutWarnings COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/check-man.sh)
  else()
    message(STATUS "groff not found: the manual page test is left out (apt-get install groff-base)")
  endif()
endif()

# Debian package: `cpack -G DEB` in the build folder (`make package`).
if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME mcstools)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "mcstools")
  set(CPACK_PACKAGE_CONTACT "mcstools maintainers <maintainers@mcstools.invalid>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "append boot images and user data to FPGA PROM images (MCS files)")
  set(CPACK_PACKAGE_DESCRIPTION
"mcsboot appends the software of a boot loader, framed from a memory file
and bit-reversed, behind the configuration data of an MCS (Intel HEX) PROM
image; mcsdata appends user data from a commented hex text file; mcsinfo
shows what an image holds, its defects and boot images, and verifies the
boot image or user data appended to it.")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SOURCE_GENERATOR "")
  # One package of everything but the plain LICENSE, which the copyright file replaces.
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  include(CPack)
endif()
