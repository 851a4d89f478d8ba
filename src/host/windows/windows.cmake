# The Windows build, read by CMakeLists.txt under the mingw-w64 toolchain (scripts/windows-build.sh):
# the program with the headless host on the same game, platform and host libraries as the native
# build, and the game's tests that need neither a window nor POSIX, all linked statically.

# The player's folder and the entries' shared code of src/app, the bundled pictures in pictures\ beside the program.
add_library(app STATIC src/app/player_folder.cpp src/app/folder_lock_windows.cpp src/app/entry.cpp
  src/app/utf8_arguments_windows.cpp)
# shell32: the command line in UTF-16.
target_link_libraries(app PUBLIC game headless_host shell32)
target_include_directories(app PUBLIC src)
target_compile_definitions(app PRIVATE TESSELIMBRA_DATA_FROM_BIN="pictures"
  TESSELIMBRA_SOURCE_PICTURES="${CMAKE_SOURCE_DIR}/pictures")

# The window host of its own on the Win32 API: the window, its keys and its message box; photos
# dropped on it or named on the command line become pictures through photo_drop.
add_library(win32_host STATIC src/host/windows/win32_host.cpp src/host/windows/win32_keys.cpp
  src/host/windows/message_box_windows.cpp)
target_include_directories(win32_host PUBLIC src)
# shell32: the files dropped on the window.
target_link_libraries(win32_host PUBLIC host_common host_png platform_plain photo_drop shell32)

# A program of the Windows subsystem: started from the desktop it opens no console; started from
# a console it writes its messages there (main attaches to it).
add_executable(tesselimbra WIN32 src/app/main.cpp)
target_link_libraries(tesselimbra PRIVATE app game headless_host host_png win32_host)
target_compile_definitions(tesselimbra PRIVATE TESSELIMBRA_VERSION="${PROJECT_VERSION}" TESSELIMBRA_WINDOW=1)
# The bundled pictures beside the program, in pictures\, as a player's copy has them.
file(GLOB bundled_pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pictures/*.PCX)
add_custom_command(TARGET tesselimbra POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/pictures
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${bundled_pictures} ${CMAKE_SOURCE_DIR}/pictures/CREDITS
    ${CMAKE_BINARY_DIR}/pictures)

if(TESSELIMBRA_TESTS)
  enable_testing()
  # GoogleTest built from Debian's source package (googletest, /usr/src/googletest) with the
  # cross-compiler: no GoogleTest for mingw is packaged.
  set(TESSELIMBRA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TESSELIMBRA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  file(GLOB_RECURSE TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
  # Left out: the tests that drive the window (X11, SDL, the window host), that read PNG files
  # with libpng, and that need POSIX (fork and wait, signals, descriptors, modes, mounts, limits);
  # each is a test source that includes one of those headers, or a support file that does.
  set(windows_left_out "^#include [<\"](host/window/|SDL|X11/|png\\.h|iconv\\.h|unistd\\.h|sys/|fcntl\\.h|poll\\.h|signal\\.h|csignal|support/(png_files|virtual_display|xdnd_source)\\.h|soak/soak_run\\.h)")
  foreach(test ${TEST_SOURCES})
    file(STRINGS ${test} posix_includes REGEX "${windows_left_out}")
    if(posix_includes)
      list(REMOVE_ITEM TEST_SOURCES ${test})
    endif()
  endforeach()
  # The scratch folders' code makes its folders the Windows way there.
  list(APPEND TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/scratch_directory.cpp)
  add_executable(tesselimbra_tests ${TEST_SOURCES})
  target_include_directories(tesselimbra_tests PRIVATE tests)
  target_link_libraries(tesselimbra_tests PRIVATE app game headless_host host_png quiet_host win32_host gtest gtest_main)
  # The tests run under Wine, where the building machine's root is the drive Z:.
  set(TESSELIMBRA_TEST_SOURCE_DIR "Z:${CMAKE_SOURCE_DIR}" CACHE STRING "The source tree as the tests see it")
  target_compile_definitions(tesselimbra_tests PRIVATE
    TESSELIMBRA_BINARY="$<TARGET_FILE:tesselimbra>" TESSELIMBRA_VERSION="${PROJECT_VERSION}"
    TESSELIMBRA_SOURCE_DIR="${TESSELIMBRA_TEST_SOURCE_DIR}")
  add_dependencies(tesselimbra_tests tesselimbra)
endif()

# The window test's helper (scripts/windows-window-test.sh): closes the game's window with WM_CLOSE.
if(TESSELIMBRA_TESTS)
  add_executable(close_window tools/windows/close_window.cpp)
endif()

# The picture converter, tesselimbra-convert.exe, and its library picture_convert on the system's decoders.
add_subdirectory(tools/convert)

# ---- The icon, the resources, the portable zip and the installer ----

# The icon pictures are made by the game's own icon maker (tools/icons), built for this machine in
# a native build of its own, then packed whole into the program's .ico.
set(host_tools ${CMAKE_BINARY_DIR}/host-tools)
set(windows_icon_sizes 16 24 32 48 64 128 256)
set(windows_icon_pngs)
foreach(size ${windows_icon_sizes})
  list(APPEND windows_icon_pngs ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${TESSELIMBRA_APP_ID}.png)
endforeach()
set(host_launcher)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(host_launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# Always asked, so that a change to the game's sources reaches the icons; a native build that is up
# to date does nothing.
set(TESSELIMBRA_HOST_JOBS 4 CACHE STRING "Jobs of the native build of the icon maker")
add_custom_target(host_make_icons
  COMMAND env -u CC -u CXX -u CXXFLAGS -u LDFLAGS ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${host_tools}
    -DCMAKE_BUILD_TYPE=Release -DTESSELIMBRA_TESTS=OFF ${host_launcher} > ${host_tools}.log
  COMMAND ${CMAKE_COMMAND} --build ${host_tools} --target make_icons -j ${TESSELIMBRA_HOST_JOBS} >> ${host_tools}.log
  BYPRODUCTS ${host_tools}/make_icons
  COMMENT "Building the icon maker for this machine (${host_tools}.log)")
add_custom_command(
  OUTPUT ${windows_icon_pngs}
  COMMAND ${host_tools}/make_icons ${TESSELIMBRA_ICON_PICTURE} ${TESSELIMBRA_APP_ID} ${CMAKE_BINARY_DIR}/icons
    ${windows_icon_sizes}
  DEPENDS host_make_icons ${host_tools}/make_icons ${TESSELIMBRA_ICON_PICTURE}
  COMMENT "Making the icons from a board of ${TESSELIMBRA_ICON_PICTURE}")
set(ico_file ${CMAKE_BINARY_DIR}/host/ico_file)
add_custom_command(
  OUTPUT ${ico_file}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${TESSELIMBRA_HOST_CXX} -std=c++20 -O2 ${CMAKE_SOURCE_DIR}/tools/icons/ico_file.cpp -o ${ico_file}
  DEPENDS tools/icons/ico_file.cpp
  COMMENT "Building the icon packer for this machine")
set(TESSELIMBRA_ICO ${CMAKE_BINARY_DIR}/tesselimbra.ico)
add_custom_command(
  OUTPUT ${TESSELIMBRA_ICO}
  COMMAND ${ico_file} ${TESSELIMBRA_ICO} ${windows_icon_pngs}
  DEPENDS ${ico_file} ${windows_icon_pngs}
  COMMENT "Packing the icons into tesselimbra.ico")

# The icon, the version block and the manifest, compiled by windres into the program.
enable_language(RC)
set(TESSELIMBRA_MANIFEST ${CMAKE_SOURCE_DIR}/data/windows/tesselimbra.manifest)
configure_file(data/windows/tesselimbra.rc.in ${CMAKE_BINARY_DIR}/generated/tesselimbra.rc @ONLY)
target_sources(tesselimbra PRIVATE ${CMAKE_BINARY_DIR}/generated/tesselimbra.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/tesselimbra.rc PROPERTIES
  OBJECT_DEPENDS "${TESSELIMBRA_ICO};${TESSELIMBRA_MANIFEST}")

# What a player gets, from the build's own list: the game and the converter, the short readme and
# the bundled pictures in pictures\ beside them.
configure_file(data/windows/README.txt.in ${CMAKE_BINARY_DIR}/generated/README.txt @ONLY NEWLINE_STYLE CRLF)
set(windows_texts ${CMAKE_BINARY_DIR}/generated/README.txt)
set(windows_pictures ${bundled_pictures} ${CMAKE_SOURCE_DIR}/pictures/CREDITS)
set(windows_programs $<TARGET_FILE:tesselimbra> $<TARGET_FILE:tesselimbra-convert>)
# The targets themselves, so that the programs are built before they are packed.
set(windows_program_targets tesselimbra tesselimbra-convert)

# The portable zip: the folder TESSELIMBRA with all of it, to unpack anywhere.
set(portable ${CMAKE_BINARY_DIR}/portable)
set(portable_zip ${CMAKE_BINARY_DIR}/tesselimbra-${PROJECT_VERSION}-windows.zip)
add_custom_command(
  OUTPUT ${portable_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${portable}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${portable}/TESSELIMBRA/pictures
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_programs} ${windows_texts} ${portable}/TESSELIMBRA
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_pictures} ${portable}/TESSELIMBRA/pictures
  COMMAND ${CMAKE_COMMAND} -E chdir ${portable} ${CMAKE_COMMAND} -E tar cf ${portable_zip} --format=zip TESSELIMBRA
  DEPENDS ${windows_program_targets} ${windows_programs} ${windows_texts} ${windows_pictures}
  COMMAND_EXPAND_LISTS
  COMMENT "Packing the portable zip")
add_custom_target(portable_zip ALL DEPENDS ${portable_zip})

# The installer (NSIS): its list of files, written by the build, and the script.
find_program(TESSELIMBRA_MAKENSIS makensis REQUIRED)
set(nsis_install "  SetOutPath \"$INSTDIR\"\n  File \"$<TARGET_FILE:tesselimbra>\"\n  File \"$<TARGET_FILE:tesselimbra-convert>\"\n")
foreach(file ${windows_texts})
  string(APPEND nsis_install "  File \"${file}\"\n")
endforeach()
set(nsis_remove "  Delete \"$INSTDIR\\$<TARGET_FILE_NAME:tesselimbra>\"\n  Delete \"$INSTDIR\\$<TARGET_FILE_NAME:tesselimbra-convert>\"\n")
foreach(file ${windows_texts})
  get_filename_component(name ${file} NAME)
  string(APPEND nsis_remove "  Delete \"$INSTDIR\\${name}\"\n")
endforeach()
string(APPEND nsis_install "  SetOutPath \"$INSTDIR\\pictures\"\n")
foreach(file ${windows_pictures})
  get_filename_component(name ${file} NAME)
  string(APPEND nsis_install "  File \"${file}\"\n")
  string(APPEND nsis_remove "  Delete \"$INSTDIR\\pictures\\${name}\"\n")
endforeach()
string(APPEND nsis_remove "  RMDir \"$INSTDIR\\pictures\"\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/installer-files.nsh CONTENT
  "!macro InstallFiles\n${nsis_install}!macroend\n!macro RemoveFiles\n${nsis_remove}!macroend\n")
set(installer ${CMAKE_BINARY_DIR}/tesselimbra-setup-${PROJECT_VERSION}.exe)
add_custom_command(
  OUTPUT ${installer}
  COMMAND ${TESSELIMBRA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DOUTFILE=${installer}
    -DICON=${TESSELIMBRA_ICO} -DFILES=${CMAKE_BINARY_DIR}/generated/installer-files.nsh
    ${CMAKE_SOURCE_DIR}/data/windows/installer.nsi
  DEPENDS ${CMAKE_SOURCE_DIR}/data/windows/installer.nsi ${CMAKE_BINARY_DIR}/generated/installer-files.nsh
    ${TESSELIMBRA_ICO} ${windows_program_targets} ${windows_programs} ${windows_texts} ${windows_pictures}
  COMMAND_EXPAND_LISTS
  COMMENT "Making the installer with NSIS")
add_custom_target(installer ALL DEPENDS ${installer})
