# dvr_target_warnings(<target>): the project's warning set for its own code.
# System headers (Qt, FFmpeg, ALSA) are included as system headers and stay quiet.
function(dvr_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
        -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 reports impossible sizes inside libstdc++'s inlined copies at -O2
        # and above (its bugs 105329, 105651 and relatives). Out-of-bounds access is
        # checked by the sanitizer builds instead.
        target_compile_options(${target} PRIVATE
            -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
    if(DVR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
