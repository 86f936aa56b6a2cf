# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, needed by
# std::thread and friends). Libraries and packages come only from the mingw sysroot and from
# the prefixes listed in TAVELO_WINDOWS_PREFIX (Qt and GoogleTest built by scripts/windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVELO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVELO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVELO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVELO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TAVELO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVELO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${TAVELO_MINGW_TRIPLE}-strip CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${TAVELO_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

# The prefixes travel through the environment as well, since try_compile projects do not see
# the cache of the project that runs them.
if(DEFINED TAVELO_WINDOWS_PREFIX)
  set(ENV{TAVELO_WINDOWS_PREFIX} "${TAVELO_WINDOWS_PREFIX}")
endif()
set(_tavelo_prefixes "$ENV{TAVELO_WINDOWS_PREFIX}")
string(REPLACE ":" ";" _tavelo_prefixes "${_tavelo_prefixes}")

set(CMAKE_FIND_ROOT_PATH /usr/${TAVELO_MINGW_TRIPLE} ${_tavelo_prefixes})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
