# Cross build for Windows x86-64 with Debian's MinGW-w64 (POSIX threads
# flavour). Executables are linked statically, so they import system DLLs
# only: without it they need libstdc++ and libgcc DLLs that a plain Windows
# machine (or a Wine prefix) does not have. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(FWCALC_WINE wine)
if(FWCALC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FWCALC_WINE})
endif()

# GCC for Windows x64 keeps the stack 16-byte aligned only and does not
# realign it for 32- and 64-byte vector spills, yet emits aligned moves for
# them: the AVX-512 transforms would fault. The assembler turns every
# aligned vector move into its unaligned twin, as fast on aligned data.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
