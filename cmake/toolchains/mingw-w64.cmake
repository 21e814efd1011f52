# What both MinGW-w64 toolchain files share; they name the target's processor and triplet first.
# Debian's POSIX thread model is the one whose C++ runtime has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TREVASK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREVASK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TREVASK_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW tree and from the prefixes the project adds
# (CMAKE_PREFIX_PATH); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TREVASK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
