# Sanitizers apply to the whole build so that every library and test agrees.
if(DVR_SANITIZE)
    string(REPLACE ";" "," _dvr_sanitizers "${DVR_SANITIZE}")
    add_compile_options(-fsanitize=${_dvr_sanitizers} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_dvr_sanitizers})
    if("undefined" IN_LIST DVR_SANITIZE)
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# Fuzz targets (clang only): every object carries libFuzzer's coverage hooks;
# the fuzz programs link libFuzzer itself (tests/fuzz).
option(DVR_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)
if(DVR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DVR_FUZZ needs clang (the fuzz preset sets it)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
