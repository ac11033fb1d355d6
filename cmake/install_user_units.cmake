# Runs at install time: writes the user units with the program's installed
# path. Debian looks for user units in <prefix>/lib/systemd/user.
set(CMAKE_INSTALL_FULL_BINDIR "${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}")
set(unit_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
foreach(unit orvantix.service orvantix@.service)
  message(STATUS "Installing: ${unit_folder}/${unit}")
  configure_file("${ORVANTA_UNIT_SOURCES}/${unit}.in" "${unit_folder}/${unit}" @ONLY)
endforeach()
