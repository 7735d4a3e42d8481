# SPDX-License-Identifier: Apache-2.0
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, for std::thread and std::mutex). Programs are linked
# statically, so xiti.exe needs no DLL beside Windows' own; the API level is
# Windows 7 SP1, so nothing newer is called without a fallback.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(XITI_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${XITI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XITI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${XITI_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${XITI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through Wine (the prefix comes from WINEPREFIX).
find_program(XITI_WINE wine)
if(XITI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${XITI_WINE})
endif()

# GCC 12 warns falsely about overlapping copies inside std::string at -O3
# (GCC bug 105329); warnings are errors here.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")
