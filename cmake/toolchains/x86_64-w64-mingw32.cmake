# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the posix
# thread model, which std::thread and std::mutex need). Everything links statically, so the
# binaries depend on Windows system DLLs only.
#
# HOLLOWMERE_WINDOWS_DEPS names the prefix of the libraries cross-built from Debian's source
# packages (scripts/build-windows.sh fills it); pkg-config looks there and in mingw-w64's own
# prefix, never at the build machine's libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOLLOWMERE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HOLLOWMERE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOLLOWMERE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HOLLOWMERE_MINGW_TRIPLET}-windres)

set(HOLLOWMERE_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built dependencies")
# Try-compile projects get the toolchain file again but not the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOLLOWMERE_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH ${HOLLOWMERE_WINDOWS_DEPS} /usr/${HOLLOWMERE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# JUCE's CMake package is the build machine's (its modules are sources, its juceaide runs here); a
# cross-build does not search the machine's multiarch folder by itself.
set(JUCE_DIR "/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5")

set(ENV{PKG_CONFIG_LIBDIR} "${HOLLOWMERE_WINDOWS_DEPS}/lib/pkgconfig:/usr/${HOLLOWMERE_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Release binaries without their symbol tables: they hold no debugging information anyway.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
