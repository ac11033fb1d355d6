# What the program installs besides itself: its data, the desktop entry,
# the icon in the hicolor theme, the AppStream metainfo, the man page and
# the systemd user units.

install(FILES data/kelvra.html data/kelvradft.html DESTINATION ${CMAKE_INSTALL_DATADIR}/orvantix)
install(FILES data/orvantix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

foreach(size 16 32 48 64 128 256)
  install(FILES data/icons/orvantix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME orvantix.png)
endforeach()
install(FILES data/icons/orvantix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(data/example.orvanta.Orvantix.metainfo.xml
               ${PROJECT_BINARY_DIR}/data/example.orvanta.Orvantix.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/example.orvanta.Orvantix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(data/man/orvantix.1 ${PROJECT_BINARY_DIR}/data/man/orvantix.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/man/orvantix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A unit names the program by its absolute path, which is known only when
# installing (a package installs under /usr, a test under a scratch prefix).
install(CODE "set(ORVANTA_UNIT_SOURCES \"${PROJECT_SOURCE_DIR}/data/systemd\")
set(ORVANTA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT cmake/install_user_units.cmake)
