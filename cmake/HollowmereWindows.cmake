# The Windows cross-build (cmake/toolchains/x86_64-w64-mingw32.cmake, run by
# scripts/build-windows.sh): the libraries come from the cross-built prefix and mingw-w64, all static.

pkg_check_modules(HOLLOWMERE_FFTW REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(HOLLOWMERE_SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
# Debian's juce_graphics decodes images with the system libpng and libjpeg (and zlib) on every
# platform; JUCE's CMake asks pkg-config for them on Linux only.
pkg_check_modules(HOLLOWMERE_IMAGES REQUIRED IMPORTED_TARGET libpng16 libjpeg zlib)
pkg_check_modules(HOLLOWMERE_SLEEF QUIET IMPORTED_TARGET sleef)

if(HOLLOWMERE_SLEEF_FOUND)
    set(hollowmere_sleef PkgConfig::HOLLOWMERE_SLEEF)
else()
    message(STATUS "No SLEEF for Windows: the vector kernel sets take their transcendental functions from the C library, lane by lane")
    add_library(hollowmere_sleef_lanes INTERFACE)
    target_include_directories(hollowmere_sleef_lanes INTERFACE ${PROJECT_SOURCE_DIR}/source/engine/sleef-lanes)
    set(hollowmere_sleef hollowmere_sleef_lanes)
endif()

set(HOLLOWMERE_JUCE_SYSTEM_LIBRARIES
    PkgConfig::HOLLOWMERE_FFTW
    PkgConfig::HOLLOWMERE_SAMPLERATE
    ${hollowmere_sleef}
    PkgConfig::HOLLOWMERE_IMAGES)

# A plug-in and a renderer need neither FLAC nor Ogg Vorbis, which Debian's JUCE would take from
# system libraries that exist for Linux only; nor Windows Media's decoders.
list(APPEND HOLLOWMERE_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0)

# Windows programs that the build or the tests run (a target named as a test's or a custom
# command's COMMAND) run under Wine, in a Wine prefix of this build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/windows/run-in-wine.sh;${CMAKE_BINARY_DIR}/wineprefix")
