# Sanitizers apply to the whole build so that every library and test agrees.
if(DVR_SANITIZE)
    string(REPLACE ";" "," _dvr_sanitizers "${DVR_SANITIZE}")
    add_compile_options(-fsanitize=${_dvr_sanitizers} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_dvr_sanitizers})
    if("undefined" IN_LIST DVR_SANITIZE)
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
