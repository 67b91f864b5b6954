# Install rules: an FHS tree under any prefix, relocatable because the game
# looks for its assets in "../share/thornwick/Files" from its own folder.
#   bin/thornwick, bin/thornwick_server
#   share/thornwick/Files/...          the generated assets, font licences included
#   share/applications, share/metainfo, share/icons/hicolor/...  the desktop entry
#   share/doc/thornwick/               README, the server's configuration (a sample)
#   lib/systemd/system/thornwick-server.service  installed, not enabled
# Debian names the folder after the package, in lower case.
set(CMAKE_INSTALL_DOCDIR share/doc/thornwick)
include(GNUInstallDirs)

install(TARGETS thornwick thornwick_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# What a run of the game in the build folder wrote there is the player's, not
# the package's.
install(DIRECTORY ${CMAKE_BINARY_DIR}/Files/ DESTINATION ${CMAKE_INSTALL_DATADIR}/thornwick/Files
  PATTERN ".generated" EXCLUDE
  PATTERN "Setup.ini" EXCLUDE
  PATTERN "Debug.txt" EXCLUDE
  PATTERN "crash.dat" EXCLUDE
  PATTERN "nuscores.dat*" EXCLUDE
  PATTERN "*.tmp" EXCLUDE
  PATTERN "Screenshot*" EXCLUDE)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The server's configuration as a sample: the administrator copies it to
# /etc/thornwick/ (README.md, "Running the score server").
install(FILES ${CMAKE_SOURCE_DIR}/server/thornwick_server.conf DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The unit names the installed program, wherever the prefix given at install
# time puts it (so it is written at install time, not at configure time).
file(READ ${CMAKE_SOURCE_DIR}/server/thornwick-server.service unit_text)
string(REGEX REPLACE "^(#[^\n]*\n)+"
  "# systemd unit of the Thornwick score server, installed but not enabled. To\n# run it (see README.md):\n#   install -D -m 644 @DOCDIR@/thornwick_server.conf /etc/thornwick/thornwick_server.conf\n#   adduser --system --group --home /var/lib/thornwick --no-create-home thornwick\n#   systemctl enable --now thornwick-server\n"
  unit_text "${unit_text}")
string(REPLACE "/usr/local/bin/" "@BINDIR@/" unit_text "${unit_text}")
string(REPLACE "file:///usr/local/share/doc/thornwick/" "file://@DOCDIR@/" unit_text "${unit_text}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/thornwick-server.service.in "${unit_text}")
install(CODE "
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  configure_file(\"${CMAKE_BINARY_DIR}/packaging/thornwick-server.service.in\"
                 \"${CMAKE_BINARY_DIR}/packaging/thornwick-server.service\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/packaging/thornwick-server.service DESTINATION lib/systemd/system)

# Desktop integration: the menu entry, the AppStream metainfo and the icon the
# asset generator draws at the hicolor sizes (build/icons/hicolor).
set(THORNWICK_SCREENSHOT_URL "https://thornwick.example.org/screenshots" CACHE STRING
  "Where packaging/screenshots/ is published (the AppStream metainfo links there)")
configure_file(${CMAKE_SOURCE_DIR}/packaging/thornwick.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/org.thornwick.Thornwick.metainfo.xml @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/thornwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.thornwick.Thornwick.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
