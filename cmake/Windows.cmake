# The Windows builds (toolchains cmake/toolchains/mingw-w64-*.cmake; presets "windows", 64-bit,
# and "windows32", 32-bit): the core, the Win32 front end, the deliverables, and the tests, which
# run under Wine.

# The wide forms of the API; Winsock 2 before anything pulls in the old socket header.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# One .exe that needs no DLL beyond Windows' own: the C++ runtime, winpthreads and libcurl inside.
add_link_options(-static)

# Static libcurl, HTTP only, built by scripts/build-windows-curl.
find_package(CURL REQUIRED CONFIG)

# This machine's Wine runs 64-bit programs only (a 32-bit Wine would change the machine's core
# packages): the 32-bit build is checked by reading its files, not by running them.
option(TREVASK_WINE_TESTS "Build the tests that run the program and the core under Wine" ON)

add_subdirectory(src/settings)
add_subdirectory(src/discovery)
add_subdirectory(src/window)
add_subdirectory(src/win32)
# trevask-find.exe, the console program, beside trevask.exe.
add_subdirectory(src/finder)

# The deliverables: a portable zip (trevask.exe, README.txt, LICENSES.txt in one folder, its
# conf.dat kept beside the .exe) and, for 64-bit Windows, the MSI.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsZip.cmake)

if(TREVASK_WINE_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(TREVASK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TREVASK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/common)
  add_subdirectory(tests/windows)
endif()
