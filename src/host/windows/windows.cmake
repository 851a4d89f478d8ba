# The Windows build, read by CMakeLists.txt under the mingw-w64 toolchain (scripts/windows-build.sh):
# the program with the headless host on the same game, platform and host libraries as the native
# build, and the game's tests that need neither a window nor POSIX, all linked statically.

# The player's folder and the entries' shared code of src/app, the bundled pictures in pictures\ beside the program.
add_library(app STATIC src/app/player_folder.cpp src/app/folder_lock_windows.cpp src/app/entry.cpp)
target_link_libraries(app PUBLIC game headless_host)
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
