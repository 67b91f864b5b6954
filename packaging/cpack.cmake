# The Debian package: "cd build && cpack -G DEB" packs the install rules with
# the /usr prefix. Depends comes from the shared libraries the programs link
# (dpkg-shlibdeps). The server's systemd unit is installed, not enabled: the
# package has no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME thornwick)
set(CPACK_PACKAGE_VENDOR "Thornwick")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade game with a score server")
set(CPACK_PACKAGE_DESCRIPTION "Roll a ball through a course of thorns: hold the key to move the course, let go to brake, pass thorns for points and combos. Includes thornwick_server, the score server of the online tables, with its systemd unit (not enabled).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Thornwick developers <thornwick@example.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# OpenAL is loaded when present, so it is not linked and not a dependency.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libopenal1")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
