# The desktop install: the program with its data files in <prefix>/lib/albarix (the program's
# folder, read-only once installed), a link in <prefix>/bin, the menu entry, the icons and the
# project file type, so that menus list the program and file managers open projects with it.
set(program_dir lib/albarix)
install(TARGETS albarix RUNTIME DESTINATION ${program_dir})
install(FILES $<TARGET_FILE:teskscaler> DESTINATION ${program_dir})
# The data files as the build makes them (albarix_make_data): the viewers joined with their
# shared part.
install(DIRECTORY ${ALBARIX_DATA_DIR}/ DESTINATION ${program_dir}/data)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK ../${program_dir}/albarix \"\${bin}/albarix\" SYMBOLIC)
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/albarix.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/albarix-project.xml DESTINATION share/mime/packages)
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/icons/hicolor DESTINATION share/icons)
