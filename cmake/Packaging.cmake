# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package): the program, estlab-cli, their data,
# the desktop files, the manual pages and the browser edition's page,
# installed under /usr.
include(GNUInstallDirs)

set(ESTLAB_MAINTAINER "estlab developers <estlab@example.org>" CACHE STRING
    "Maintainer named in the Debian package (name <address>); the team sets its real address")

if(ESTLAB_DEBIAN_PACKAGE)
  # What Debian asks of every package's documentation folder: the licence in
  # its machine-readable form and a compressed changelog.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
  find_program(ESTLAB_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${ESTLAB_GZIP} -9nkf changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/debian
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(estlab_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The browser edition's page (build-web/estlab.html, made by scripts/web), one
# file a teacher hands out; scripts/package names it, a plain build has none.
set(ESTLAB_WEB_PAGE "" CACHE FILEPATH "The browser edition's page to install as share/estlab/web/estlab.html")
if(ESTLAB_WEB_PAGE)
  if(NOT EXISTS "${ESTLAB_WEB_PAGE}")
    message(FATAL_ERROR "ESTLAB_WEB_PAGE: ${ESTLAB_WEB_PAGE} does not exist (scripts/web makes it)")
  endif()
  install(FILES "${ESTLAB_WEB_PAGE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/estlab/web RENAME estlab.html)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME estlab)
set(CPACK_PACKAGE_VENDOR "estlab developers")
set(CPACK_PACKAGE_CONTACT "${ESTLAB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "virtual lab bench for estimating the parameters of a random process")
# The long description; CPack indents it under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "estlab is a teaching program (in Russian) for a laboratory class on
statistical estimation. It generates a long random signal around a hidden
true mean, averages it into realizations, estimates the mean, its spread
and confidence intervals, and shows charts, power spectra, histograms, the
coverage of confidence intervals and how the spread depends on the number
of samples and on the step between them.

The package also holds estlab-cli, which runs the same computations from
the command line, reproducibly from a seed, for preparing and checking
assignments. The browser edition, one page that opens in a current
web browser from disk, lies in /usr/share/estlab/web/estlab.html.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ESTLAB_HOMEPAGE}")
# The linked libraries come from dpkg-shlibdeps; the toolkit's window-system
# plugin and the font the bench is drawn in are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
