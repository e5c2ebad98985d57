# Runs PROGRAM (cmake -DPROGRAM=... -P NoDisplay.cmake) where it cannot open a
# window: with no display named, and with a display named that is not there.
# Each time it must print one line saying what it needs and end with exit
# code 1 (not Qt's abort).

function(expect_no_display what)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QT_QPA_PLATFORM
                            --unset=WAYLAND_DISPLAY ${ARGN} ${PROGRAM}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    get_filename_component(name ${PROGRAM} NAME)
    if(NOT result STREQUAL "1")
        message(FATAL_ERROR "${what}: exit ${result}, not 1:\n${out}${err}")
    endif()
    string(REGEX MATCHALL "needs an X display" mentions "${err}")
    list(LENGTH mentions count)
    string(REGEX MATCH "[^\n]*needs an X display[^\n]*xvfb-run -a ${name}\n" line "${err}")
    if(NOT count EQUAL 1 OR NOT line)
        message(FATAL_ERROR "${what}: not the one line about the display:\n${err}")
    endif()
    message(STATUS "${what}: ${line}")
endfunction()

expect_no_display("no display" --unset=DISPLAY)
# Nothing listens as display 97 here (a free number for this test).
expect_no_display("a display that is not there" DISPLAY=:97)
