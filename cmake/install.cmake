# Installation and packages.
#   lib/orvik/plugins/liborvik_pi.so   the plug-in
#   lib/orvik/host/libtolvar_host.so   the host's default bodies the programs link
#   lib/orvik/commands/orvik_*.so      the commands' modules (RUNPATH $ORIGIN/../host),
#                                      installed by cmake/programs.cmake
#   bin/orvik                          the loading program, which loads them on use
#   lib/orvik/modules/liborvik_make.so the chart maker that `orvik make` opens
#   lib/orvik/commands/orvik_serve.so  orvik serve, with libmicrohttpd: loaded only when it serves
# The libraries are private, one folder further down than ldconfig's own
# folders, so that the package needs (and CPack writes) no ldconfig calls.
#   share/locale/LANG/LC_MESSAGES/tolvar-orvik_pi.mo   (cmake/translations.cmake)
#   share/orvik/sample.CAP        the sample chart
# orvik looks for the plug-in in ../lib/orvik/plugins and for the sample chart in
# ../share/orvik beside itself, so the tree works under any prefix.
install(TARGETS orvik RUNTIME DESTINATION bin)
install(TARGETS tolvar_host LIBRARY DESTINATION lib/orvik/host)
# The plug-in takes the host's symbols from the program that loads it and
# needs no search path of its own.
install(TARGETS orvik_pi LIBRARY DESTINATION lib/orvik/plugins)
# The chart maker, opened by `orvik make` only (GDAL, PROJ, libimagequant).
install(TARGETS orvik_make LIBRARY DESTINATION lib/orvik/modules)
if(TARGET orvik_sample_chart)
  install(FILES ${CMAKE_BINARY_DIR}/samples/sample.CAP DESTINATION share/orvik)
else()
  install(FILES ${CMAKE_BINARY_DIR}/samples/sample.CAP DESTINATION share/orvik OPTIONAL)
endif()

# What Debian's policy asks of a package beside the programs: the manual
# page and the changelog compressed with gzip -9n (no time stamp), the DEP-5
# copyright file, the viewer's desktop entry and icon, and the file type of
# charts for shared-mime-info.
find_program(ORVIK_GZIP gzip REQUIRED)
set(ORVIK_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(ORVIK_COMPRESSED)
foreach(pair "orvik.1;orvik.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(
    OUTPUT ${ORVIK_PACKAGING_DIR}/${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVIK_PACKAGING_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/${source} ${ORVIK_PACKAGING_DIR}/${source}
    COMMAND ${ORVIK_GZIP} -9nf ${ORVIK_PACKAGING_DIR}/${source}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${source}
    VERBATIM)
  list(APPEND ORVIK_COMPRESSED ${ORVIK_PACKAGING_DIR}/${compressed})
endforeach()
add_custom_target(orvik_packaging_files ALL DEPENDS ${ORVIK_COMPRESSED})
install(FILES ${ORVIK_PACKAGING_DIR}/orvik.1.gz DESTINATION share/man/man1)
install(FILES ${ORVIK_PACKAGING_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/orvik)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvik.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orvik-mime.xml DESTINATION share/mime/packages RENAME orvik.xml)
install(FILES ${CMAKE_SOURCE_DIR}/plugin/orvik_icon.xpm DESTINATION share/pixmaps RENAME orvik.xpm)

# cpack (in the build folder) writes orvik_VERSION_ARCH.deb and
# orvik-VERSION-Linux.tar.gz.
set(CPACK_PACKAGE_NAME orvik)
set(CPACK_PACKAGE_VENDOR "the Orvik team")
set(CPACK_PACKAGE_CONTACT "the Orvik team <team@orvik.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BSB Version 4 raster chart plug-in for Tolvar, with the orvik loading program")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Orvik is a chart plug-in for the navigation program Tolvar: it opens raster\n"
  "nautical charts in the format BSB Version 4 (*.CAP). The package holds the\n"
  "plug-in, the orvik program that loads it from the command line, the chart\n"
  "maker (orvik make: charts from georeferenced images), the German and French\n"
  "catalogues and a sample chart.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs are linked with (dpkg-shlibdeps);
# the host library of our own is found in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")

# orvik serve's map page loads Debian's Leaflet, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-leaflet")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "locales-all")
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux")
include(CPack)
