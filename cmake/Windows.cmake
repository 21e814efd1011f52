# The Windows build (toolchain cmake/toolchains/mingw-w64-x86_64.cmake, preset "windows"): the
# core, the Win32 front end and the core's tests, which run under Wine.

# The wide forms of the API; Winsock 2 before anything pulls in the old socket header.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# One .exe that needs no DLL beyond Windows' own: the C++ runtime, winpthreads and libcurl inside.
add_link_options(-static)

# Static libcurl, HTTP only, built by scripts/build-windows-curl.
find_package(CURL REQUIRED CONFIG)

add_subdirectory(src/settings)
add_subdirectory(src/discovery)
add_subdirectory(src/window)
add_subdirectory(src/win32)

# GoogleTest from Debian's sources, built with the cross compiler.
set(TREVASK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${TREVASK_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/common)
add_subdirectory(tests/windows)

# The Windows deliverable, a portable zip: trevask.exe and a README.txt for its users, in one
# folder (its conf.dat lands beside the .exe).
#   cmake --build --preset windows --target package-zip  ->  build/windows/trevask-VERSION-win64.zip
include(${CMAKE_CURRENT_LIST_DIR}/WindowsZip.cmake)
