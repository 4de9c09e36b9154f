# Fails when a Windows binary imports a DLL that a Windows installation does not have: every
# library of our own (the C++ runtime, winpthreads, FFTW, libpng...) must be linked in statically.
#     cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> "-DBINARIES=<file>;<file>..." -P CheckImports.cmake
cmake_minimum_required(VERSION 3.22)

set(system_dlls
    advapi32 comctl32 comdlg32 crypt32 d2d1 d3d11 dwrite dxgi gdi32 imm32 kernel32 msvcrt ole32
    oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uxtheme version winmm wininet ws2_32
    wsock32)

set(failed FALSE)

foreach(binary IN LISTS BINARIES)
    execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(SEND_ERROR "${OBJDUMP} -p ${binary} failed")
        set(failed TRUE)
        continue()
    endif()

    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    set(names "")

    foreach(import IN LISTS imports)
        string(REGEX REPLACE "DLL Name: ([^\n]+)" "\\1" dll "${import}")
        string(TOLOWER "${dll}" dll)
        string(REGEX REPLACE "\\.dll$" "" stem "${dll}")
        list(APPEND names "${dll}")

        if(NOT stem IN_LIST system_dlls)
            message(SEND_ERROR "${binary} imports ${dll}, which is not a Windows system library")
            set(failed TRUE)
        endif()
    endforeach()

    file(SIZE "${binary}" size)
    list(JOIN names " " names)
    message(STATUS "${binary} (${size} bytes) imports: ${names}")
endforeach()

if(failed)
    message(FATAL_ERROR "a Windows binary depends on a DLL that Windows does not ship")
endif()
