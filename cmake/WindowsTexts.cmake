# The texts that come with the Windows program (included by WindowsZip.cmake): README.txt and
# LICENSES.txt, written as Notepad reads them on every Windows, Chinese ones included: UTF-8 with
# a byte-order mark, CRLF lines. Made at configure time into TREVASK_TEXTS_DIR.

string(ASCII 239 187 191 TREVASK_UTF8_BOM)

# Configures template (@VAR@ only) into output with the byte-order mark and CRLF lines; output is
# touched only when its bytes change.
function(trevask_windows_text template output)
  file(READ ${template} text)
  file(WRITE ${output}.in "${TREVASK_UTF8_BOM}${text}")
  configure_file(${output}.in ${output} @ONLY NEWLINE_STYLE CRLF)
endfunction()

# What README.txt says of this build.
if(TREVASK_WINDOWS_BITS EQUAL 64)
  set(TREVASK_WINDOWS_EDITION_NOTE
      "This is the 64-bit build, for 64-bit Windows; trevask-${PROJECT_VERSION}-win32.zip holds
the same program for 32-bit Windows.")
  set(TREVASK_WINDOWS_INSTALL_NOTE
      "Run trevask-${PROJECT_VERSION}-win64.msi as an administrator: it installs trevask.exe under
Program Files and adds \"${TREVASK_FILE_DESCRIPTION}\" to the Start menu and to the installed
programs (Settings > Apps, or Control Panel > Programs and Features), where you uninstall it
again. The installer of a newer version replaces the older one.")
else()
  set(TREVASK_WINDOWS_EDITION_NOTE
      "This is the 32-bit build of the same program, for 32-bit Windows (64-bit Windows runs it
too, but has its own build, trevask-${PROJECT_VERSION}-win64.zip). Unlike the 64-bit build, it
is built and checked but has not been run by our tests.")
  set(TREVASK_WINDOWS_INSTALL_NOTE
      "There is no installer of the 32-bit build: the installer,
trevask-${PROJECT_VERSION}-win64.msi, is for 64-bit Windows.")
endif()

# LICENSES.txt: libcurl's own COPYING, from the curl that scripts/build-windows-curl installed
# beside its library, and the versions of what else is linked in.
get_filename_component(curl_prefix "${CURL_DIR}/../../.." ABSOLUTE)
if(NOT EXISTS ${curl_prefix}/COPYING)
  message(FATAL_ERROR "${curl_prefix} holds no COPYING: run scripts/build-windows-curl again")
endif()
file(READ ${curl_prefix}/COPYING TREVASK_CURL_COPYING)
set(TREVASK_CURL_VERSION ${CURL_VERSION})
file(STRINGS ${CMAKE_FIND_ROOT_PATH}/include/_mingw_mac.h mingw_version
     REGEX "^#define __MINGW64_VERSION_(MAJOR|MINOR|BUGFIX) ")
string(REGEX REPLACE "[^;]* ([0-9]+);[^;]* ([0-9]+);[^;]* ([0-9]+)" "\\1.\\2.\\3"
       TREVASK_MINGW_VERSION "${mingw_version}")
# Debian's MinGW GCC calls itself "12-posix": its major version is what it tells.
string(REGEX MATCH "^[0-9]+" TREVASK_GCC_VERSION "${CMAKE_CXX_COMPILER_VERSION}")

# Values of several lines get the line ends the templates' own lines get.
foreach(value TREVASK_WINDOWS_EDITION_NOTE TREVASK_WINDOWS_INSTALL_NOTE TREVASK_CURL_COPYING)
  string(REPLACE "\r\n" "\n" ${value} "${${value}}")
  string(REPLACE "\n" "\r\n" ${value} "${${value}}")
endforeach()

set(TREVASK_TEXTS_DIR ${CMAKE_BINARY_DIR}/texts)
trevask_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
                     ${TREVASK_TEXTS_DIR}/README.txt)
trevask_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/LICENSES.txt.in
                     ${TREVASK_TEXTS_DIR}/LICENSES.txt)
