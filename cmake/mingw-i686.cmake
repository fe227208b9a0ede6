# Cross-compiling the host libraries and the module for 32-bit Windows with Debian's
# mingw-w64 compilers. The posix thread model is preferred (its libstdc++ has every thread
# facility); the win32 one is taken when only it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAVEX_MINGW_PREFIX i686-w64-mingw32)
foreach(model posix win32 "")
  if(model STREQUAL "")
    set(suffix "")
  else()
    set(suffix "-${model}")
  endif()
  find_program(TAVEX_MINGW_CXX ${TAVEX_MINGW_PREFIX}-g++${suffix})
  find_program(TAVEX_MINGW_CC ${TAVEX_MINGW_PREFIX}-gcc${suffix})
  if(TAVEX_MINGW_CXX AND TAVEX_MINGW_CC)
    break()
  endif()
endforeach()
set(CMAKE_C_COMPILER ${TAVEX_MINGW_CC})
set(CMAKE_CXX_COMPILER ${TAVEX_MINGW_CXX})
set(CMAKE_RC_COMPILER ${TAVEX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs and DLLs carry the C++ library, so they load on a machine that lacks it. The
# unwinder is shared (libgcc_s_dw2-1.dll, with the thread library libwinpthread-1.dll it
# needs; the build puts both beside them): the host and the module pass exceptions to each
# other, and with a copy of the unwinder in every DLL an exception thrown in one cannot be
# caught in another (the process is terminated instead).
set(static_runtime "-static-libstdc++ -shared-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${static_runtime}")

# Programs built here run under Wine when it is installed (tests: `ctest` in the build).
find_program(TAVEX_WINE NAMES wine wine32 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVEX_WINE})
endif()
