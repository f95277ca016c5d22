# Installation and packages.
#   lib/orvik/liborvik_pi.so      the plug-in
#   lib/orvik/libtolvar_host.so   the host's default bodies the programs link
#   bin/orvik                     the loading program (RPATH $ORIGIN/../lib/orvik)
#   share/locale/LANG/LC_MESSAGES/tolvar-orvik_pi.mo   (cmake/translations.cmake)
#   share/orvik/sample.CAP        the sample chart
# orvik looks for the plug-in in ../lib/orvik and for the sample chart in
# ../share/orvik beside itself, so the tree works under any prefix.
set_target_properties(orvik PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/orvik")
install(TARGETS orvik RUNTIME DESTINATION bin)
install(TARGETS tolvar_host LIBRARY DESTINATION lib/orvik)
# The plug-in takes the host's symbols from the program that loads it and
# needs no search path of its own.
install(TARGETS orvik_pi LIBRARY DESTINATION lib/orvik)
if(TARGET orvik_sample_chart)
  install(FILES ${CMAKE_BINARY_DIR}/samples/sample.CAP DESTINATION share/orvik)
else()
  install(FILES ${CMAKE_BINARY_DIR}/samples/sample.CAP DESTINATION share/orvik OPTIONAL)
endif()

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
  "plug-in, the orvik program that loads it from the command line, the German\n"
  "and French catalogues and a sample chart.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries behind libwxgtk3.2-dev and libcminpack-dev, and those
# of the export commands (libgeotiff-dev, libtiff-dev, libsqlite3-dev,
# libpng-dev, libwebp-dev) with the versions dpkg-shlibdeps gives bin/orvik.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwxgtk3.2-1 (>= 3.2.2), libwxbase3.2-1 (>= 3.2.2), libcminpack1 (>= 1.3.6), libgeotiff5 (>= 1.3.0), \
libtiff6 (>= 4.0.3), libsqlite3-0 (>= 3.5.9), libpng16-16 (>= 1.6.2-1), libwebp7 (>= 1.2.4), libstdc++6, libc6, \
libgcc-s1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "locales-all")
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-Linux")
include(CPack)
