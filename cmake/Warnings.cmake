# dvr_target_warnings(<target>): the project's warning set for its own code.
# System headers (Qt, FFmpeg, ALSA) are included as system headers and stay quiet.
function(dvr_target_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
        -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Wno-missing-field-initializers)
    if(DVR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
