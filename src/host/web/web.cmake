# The browser build, read by CMakeLists.txt under emcmake (scripts/web-build.sh): the web host and the
# program on the same game, platform and host libraries as the native build, linked with ASYNCIFY
# into site/tesselimbra.js and tesselimbra.wasm, the bundled pictures packed beside them.

# The player's folder and the entries' shared code of src/app, its bundled pictures at /bundled in the browser's file system.
add_library(web_app STATIC src/app/player_folder.cpp src/app/entry.cpp)
target_include_directories(web_app PUBLIC src)
target_link_libraries(web_app PUBLIC game headless_host host_common)
target_compile_definitions(web_app PRIVATE TESSELIMBRA_DATA_FROM_BIN="../share/tesselimbra"
  TESSELIMBRA_SOURCE_PICTURES="/bundled")

# The converter's colour code, which makes the pictures of the photos the page decodes.
add_subdirectory(tools/convert)

# The web host and the program's entry; like every host but the window's, behind the SDL wall.
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS src/host/web/*.cpp)
add_executable(tesselimbra ${WEB_HOST_SOURCES})
target_include_directories(tesselimbra PRIVATE src)
target_include_directories(tesselimbra BEFORE PRIVATE ${WALL_SDL_DIR})
target_link_libraries(tesselimbra PRIVATE web_app game headless_host host_common picture_colours)
set_target_properties(tesselimbra PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)

set(web_glue ${CMAKE_SOURCE_DIR}/src/host/web/web_glue.js)
set(web_sync ${CMAKE_SOURCE_DIR}/src/host/web/web_sync.js)
file(GLOB web_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pictures/*.PCX)
list(APPEND web_pictures ${CMAKE_SOURCE_DIR}/pictures/CREDITS)
set(web_preloads)
foreach(picture ${web_pictures})
  get_filename_component(name ${picture} NAME)
  list(APPEND web_preloads "SHELL:--preload-file ${picture}@/bundled/${name}")
endforeach()
target_link_options(tesselimbra PRIVATE
  -sMALLOC=emmalloc -sSUPPORT_LONGJMP=0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sTOTAL_STACK=1048576 -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,callMain
  "SHELL:--pre-js ${web_glue}" "SHELL:--js-library ${web_sync}" ${web_preloads})
set_property(TARGET tesselimbra APPEND PROPERTY LINK_DEPENDS ${web_glue} ${web_sync} ${web_pictures})
# Only the native tests and tools use the quiet host.
set_target_properties(quiet_host PROPERTIES EXCLUDE_FROM_ALL ON)
