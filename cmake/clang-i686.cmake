# Cross-compiles for 32-bit Windows (x86, PE32) with clang and lld, on Debian's mingw-w64 sysroot:
# its headers, import libraries and C runtime objects, and GCC's libstdc++ for the test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VRK_CLANG_VERSION 22 CACHE STRING "Version suffix of the clang and lld programs")
set(CMAKE_C_COMPILER   clang-${VRK_CLANG_VERSION})
set(CMAKE_CXX_COMPILER clang++-${VRK_CLANG_VERSION})
set(CMAKE_C_COMPILER_TARGET   i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
# The same resource compiler as the GCC build: both produce the same resource bytes.
set(CMAKE_RC_COMPILER  i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# lld links every program and library, through the clang driver (lld in its MinGW mode).
find_program(VRK_LLD ld.lld-${VRK_CLANG_VERSION} REQUIRED)
set(VRK_LLD_FLAGS "-fuse-ld=lld --ld-path=${VRK_LLD}")
# Debian's libstdc++ for mingw-w64 is the posix-threads build: a program linked with it needs
# winpthreads, which the GCC driver adds by itself and the clang driver does not (lld finds archive
# members wherever the library stands on the line).
set(CMAKE_EXE_LINKER_FLAGS_INIT    "${VRK_LLD_FLAGS} -lpthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VRK_LLD_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VRK_LLD_FLAGS}")

# Test executables are Windows programs: CTest runs them through Wine.
find_program(WINE_EXECUTABLE wine)
if(WINE_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})
endif()
