# What `cmake --install` puts in place, and the Debian package `cpack -G DEB` makes of the same:
# the program on the PATH, the module where the program finds it, the manual page, shell completion.
# On Windows, the zip `cpack -G ZIP` makes of the same: one folder with the program, the module beside it, the
# README, the manual and the licences of the libraries linked into both.
if(WIN32)
  install(TARGETS mp3host mp3handler RUNTIME DESTINATION . LIBRARY DESTINATION .)
  install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION .)
  install(FILES "${CMAKE_SOURCE_DIR}/docs/mp3host.md" DESTINATION docs)
  # Both binaries carry their libraries, whose licences ask that their texts travel with them: scripts/windows-deps.sh
  # copies them out of Debian's sources into the prefix, with each one's Debian version, which the README names.
  set(MP3HOST_LICENSES_DIR "${MP3_WINDOWS_DEPS_DIR}/prefix/share/licenses")
  if(NOT EXISTS "${MP3HOST_LICENSES_DIR}/versions")
    message(FATAL_ERROR "${MP3HOST_LICENSES_DIR}/versions is missing: run scripts/windows-deps.sh")
  endif()
  set(MP3HOST_LICENSES_README_IN "${CMAKE_CURRENT_LIST_DIR}/licenses-README.txt.in")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MP3HOST_LICENSES_DIR}/versions")
  file(READ "${MP3HOST_LICENSES_README_IN}" licenses_readme)
  file(STRINGS "${MP3HOST_LICENSES_DIR}/versions" licenses_versions)
  # Every library of the prefix has its paragraph in the README, and every paragraph its library.
  foreach(licenses_line IN LISTS licenses_versions)
    string(REGEX REPLACE " .*" "" licenses_name "${licenses_line}")
    string(REGEX REPLACE "^[^ ]+ " "" licenses_version "${licenses_line}")
    string(MAKE_C_IDENTIFIER "LICENSE_VERSION_${licenses_name}" licenses_variable)
    set(${licenses_variable} "${licenses_version}")
    if(NOT licenses_readme MATCHES "@${licenses_variable}@")
      message(FATAL_ERROR "${MP3HOST_LICENSES_README_IN} does not name ${licenses_name}")
    endif()
  endforeach()
  string(REGEX MATCHALL "@LICENSE_VERSION_[A-Za-z0-9_]+@" licenses_named "${licenses_readme}")
  foreach(licenses_placeholder IN LISTS licenses_named)
    string(REPLACE "@" "" licenses_variable "${licenses_placeholder}")
    if(NOT DEFINED ${licenses_variable})
      message(FATAL_ERROR "${MP3HOST_LICENSES_DIR} has no licence for ${licenses_placeholder}")
    endif()
  endforeach()
  configure_file("${MP3HOST_LICENSES_README_IN}" "${CMAKE_BINARY_DIR}/licenses/README.txt" @ONLY NEWLINE_STYLE CRLF)
  install(DIRECTORY "${MP3HOST_LICENSES_DIR}/" DESTINATION licenses PATTERN versions EXCLUDE)
  install(FILES "${CMAKE_BINARY_DIR}/licenses/README.txt" DESTINATION licenses)
else()
  install(TARGETS mp3host RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(TARGETS mp3handler LIBRARY DESTINATION "${MP3HOST_MODULE_INSTALL_DIR}" RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
if(NOT CMAKE_CROSSCOMPILING)
  # The manual page and the completions are written by the program just built, from its own option tables
  # and the page's prose, so they say what it accepts. A cross build cannot run its program: it has none.
  set(MP3HOST_DOCS_DIR "${CMAKE_BINARY_DIR}/docs")
  set(MP3HOST_DOCS_PROSE "${CMAKE_SOURCE_DIR}/cli/docs/mp3host.1.in")
  add_custom_command(
    OUTPUT "${MP3HOST_DOCS_DIR}/mp3host.1" "${MP3HOST_DOCS_DIR}/mp3host.1.gz" "${MP3HOST_DOCS_DIR}/mp3host.bash"
      "${MP3HOST_DOCS_DIR}/_mp3host"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${MP3HOST_DOCS_DIR}"
    COMMAND mp3host --docs-prose "${MP3HOST_DOCS_PROSE}" --write-docs "${MP3HOST_DOCS_DIR}"
    # Debian installs manual pages compressed, without a name or time in the gzip header.
    COMMAND gzip -9nkf "${MP3HOST_DOCS_DIR}/mp3host.1"
    DEPENDS mp3host "${MP3HOST_DOCS_PROSE}"
    COMMENT "Writing the manual page and the shell completions from mp3host's option tables"
    VERBATIM)
  add_custom_target(mp3host_docs ALL DEPENDS "${MP3HOST_DOCS_DIR}/mp3host.1.gz" "${MP3HOST_DOCS_DIR}/mp3host.bash"
    "${MP3HOST_DOCS_DIR}/_mp3host")
  install(FILES "${MP3HOST_DOCS_DIR}/mp3host.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${MP3HOST_DOCS_DIR}/mp3host.bash" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
    RENAME mp3host)
  install(FILES "${MP3HOST_DOCS_DIR}/_mp3host" DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions")
endif()

if(NOT WIN32)
  # What Debian asks of every package: the copyright and the changelog under /usr/share/doc, compressed as
  # the manual page is.
  set(MP3HOST_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/mp3host")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${CMAKE_BINARY_DIR}/debian/changelog" @ONLY)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/debian/changelog.gz"
    COMMAND gzip -9nkf "${CMAKE_BINARY_DIR}/debian/changelog"
    DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog" VERBATIM)
  add_custom_target(mp3host_changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/debian/changelog.gz")
  install(FILES "${CMAKE_BINARY_DIR}/debian/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/copyright"
    DESTINATION "${MP3HOST_DOC_DIR}")
endif()

set(CPACK_PACKAGE_NAME mp3host)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert, tag and inspect MP3 files through the MP3 file handler module")
# Debian's extended description: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
mp3host loads the MP3 file handler module as a host audio application loads
it, and through it encodes WAV, AIFF, FLAC and Ogg files to MP3 (constant,
variable or average bit rate, with ID3v1 and ID3v2 tags taken from the sources
or given), decodes MP3 files to WAV, FLAC or AIFF, writes tags and shows what
an MP3 file holds. Folders convert as a whole on all cores, pipes work, and
outputs appear only when complete. mp3host gui offers the same on a local page
in the browser, with the module's own settings view and tag editor.")
set(CPACK_PACKAGE_CONTACT "mp3handler@valdoreth-media.example")
set(CPACK_PACKAGE_VENDOR "Valdoreth Media Technologies")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Valdoreth Media Technologies <mp3handler@valdoreth-media.example>")
if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# Binaries without their symbols, as Debian ships them; the zip as well.
set(CPACK_STRIP_FILES ON)
# The libraries the program and the module link come from Debian's own packages (DebianDepends.cmake.in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake" INPUT "${CMAKE_CURRENT_LIST_DIR}/DebianDepends.cmake.in")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "mp3host-${PROJECT_VERSION}-win64")
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
