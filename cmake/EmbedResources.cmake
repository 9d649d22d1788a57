# Puts resources/skin.xml and resources/id3v1.xml into the module file
# (module/embedded_resources.cpp); the host finds them by section name.
set(MP3_RESOURCE_DIR "${CMAKE_SOURCE_DIR}/resources")
set(MP3_RESOURCE_FILES "${MP3_RESOURCE_DIR}/skin.xml" "${MP3_RESOURCE_DIR}/id3v1.xml")

set_source_files_properties("${CMAKE_SOURCE_DIR}/module/embedded_resources.cpp" PROPERTIES
  COMPILE_DEFINITIONS "MP3_RESOURCE_DIR=\"${MP3_RESOURCE_DIR}\""
  OBJECT_DEPENDS "${MP3_RESOURCE_FILES}")

# The module target is made after this file is read.
function(mp3_embed_resources_in_module)
  if(TARGET mp3handler AND NOT WIN32)
    target_link_options(mp3handler PRIVATE "-Wl,--undefined=mp3_embedded_resources")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL mp3_embed_resources_in_module)
