# The Debian package, made by scripts/package.sh: parvane_<version>_amd64.deb with the programs,
# their data, the desktop files, the manual pages and the completion (everything installed),
# the libraries it needs worked out from the binaries (dpkg-shlibdeps), and the copyright and
# changelog Debian wants beside them.
option(PARVANE_DEBIAN_PACKAGE "Install the files a Debian package adds (copyright, changelog)" OFF)

set(PARVANE_MAINTAINER "The Parvane developers <packages@parvane.org>")

if(PARVANE_DEBIAN_PACKAGE)
  set(doc "${CMAKE_INSTALL_DATADIR}/doc/parvane")
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" DESTINATION "${doc}")
  # The Debian changelog of this version, dated its release day.
  execute_process(COMMAND date -u -R -d "${PARVANE_RELEASE_DATE} 12:00:00"
                  OUTPUT_VARIABLE PARVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(changelog "${CMAKE_BINARY_DIR}/packaging/changelog")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${changelog}" @ONLY)
  add_custom_command(OUTPUT "${changelog}.gz"
    COMMAND gzip -9 -n -k -f "${changelog}"
    DEPENDS "${changelog}"
    VERBATIM)
  add_custom_target(parvane_changelog ALL DEPENDS "${changelog}.gz")
  install(FILES "${changelog}.gz" DESTINATION "${doc}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${PARVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility suite: compare folder trees, find and replace, rename images")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PARVANE_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Reports and documents open in the user's browser through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Parvane is a desktop utility suite: one main window holds six tools.
 - Directory comparison: finds what differs between two folder trees and
   copies the chosen items across, keeping their modification times.
 - Directory display: writes the chosen properties of a folder tree as
   text, an HTML table or XML.
 - Find and replace: counts or replaces a phrase in the files of a tree,
   never leaving a half-written file.
 - Font sampler: shows a sample text in every installed font chosen.
 - Image renamer: gives pictures names made of a prefix and a number.
 - Drive list: every mounted file system with its sizes and label.
.
Printable reports open in the web browser. The command-line program
parvane-cli runs the same tools for scripts and pipelines.")
set(CPACK_STRIP_FILES ON)
include(CPack)
