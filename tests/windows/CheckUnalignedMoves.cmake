# Fails when AVX code of the Windows build moves a vector with an aligned instruction: on 64-bit
# Windows the stack is aligned to 16 bytes only, so a 32- or 64-byte aligned move of a spilled
# register or an alignas (32) local can fault.
#     cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> "-DOBJECTS=<object or archive>;..." -P CheckUnalignedMoves.cmake
# Objects are read when their names contain "Avx", archives (such as FFTW's) always.
cmake_minimum_required(VERSION 3.22)

set(checked 0)

foreach(object IN LISTS OBJECTS)
    get_filename_component(name "${object}" NAME)

    if(NOT name MATCHES "Avx" AND NOT name MATCHES "\\.a$")
        continue()
    endif()

    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
        OUTPUT_VARIABLE disassembly RESULT_VARIABLE result)

    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -d ${object} failed")
    endif()

    if(NOT disassembly MATCHES "%ymm")
        message(FATAL_ERROR "${name} has no AVX instructions: not the code it should be")
    endif()

    string(REGEX MATCHALL "[^\n]*\tvmov(ap[sd]|dqa(32|64)?|nt[a-z]*)[ \t][^\n]*" aligned "${disassembly}")
    list(LENGTH aligned count)

    if(count GREATER 0)
        list(GET aligned 0 first)
        message(FATAL_ERROR "${name} has ${count} aligned vector moves, such as: ${first}")
    endif()

    message(STATUS "${name}: no aligned vector moves")
    math(EXPR checked "${checked} + 1")
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no AVX object among the objects given")
endif()
