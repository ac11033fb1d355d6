# The two public libraries: their headers (with the platform headers they
# include) and pkg-config files, so that other programs build against them.
set(ORVANTA_PUBLIC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/orvanta)

install(FILES vexhook/vexhook.h DESTINATION ${ORVANTA_PUBLIC_INCLUDEDIR}/vexhook)
install(FILES platform/window/window_proc.h
        DESTINATION ${ORVANTA_PUBLIC_INCLUDEDIR}/platform/window)

install(FILES tarnix/pelmora_ids.h DESTINATION ${ORVANTA_PUBLIC_INCLUDEDIR}/tarnix)
install(DIRECTORY platform/automation/ DESTINATION ${ORVANTA_PUBLIC_INCLUDEDIR}/platform/automation
        FILES_MATCHING PATTERN "*.h")
install(FILES platform/window/message_window.h platform/window/message_pump.h
        DESTINATION ${ORVANTA_PUBLIC_INCLUDEDIR}/platform/window)

foreach(library vexhook tarnix)
  configure_file(cmake/orvanta-${library}.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/orvanta-${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/orvanta-${library}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
