# `cpack -G DEB` in the build folder: a Debian package of what the install
# rules put in place, its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME larkspin)
set(CPACK_PACKAGE_VENDOR "Kestrelux")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Larkspin, the desktop application for notes and tasks")
set(CPACK_PACKAGE_CONTACT "Kestrelux <desktop@kestrelux.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
