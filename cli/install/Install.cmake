# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of the same:
# the program on the PATH, the module where the program finds it, the manual page, shell completion.
install(TARGETS mp3host RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS mp3handler LIBRARY DESTINATION "${MP3HOST_MODULE_INSTALL_DIR}" RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/mp3host.1" "${CMAKE_BINARY_DIR}/mp3host.1" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/mp3host.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/mp3host.bash" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
  RENAME mp3host)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/_mp3host" DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")

set(CPACK_PACKAGE_NAME mp3host)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert, tag and inspect MP3 files through the MP3 file handler module")
set(CPACK_PACKAGE_CONTACT "mp3handler@valdoreth-media.example")
set(CPACK_PACKAGE_VENDOR "Valdoreth Media Technologies")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The libraries the program and the module link come from Debian's own packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
