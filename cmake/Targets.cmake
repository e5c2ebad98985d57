# Library and test helpers. Sources are collected per folder so that a new
# file needs no edit here; each folder belongs to exactly one library.

# dvr_library(<name> [QT] DIRS <dir>... [EXCLUDE <file>...] [LIBS <lib>...])
# Builds a static library from the .cpp files of the given folders. When the
# folders hold no source yet, <name> is an interface library that forwards LIBS,
# so dependents can link it either way.
function(dvr_library name)
    cmake_parse_arguments(ARG "QT" "" "DIRS;EXCLUDE;LIBS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
        list(APPEND sources ${found})
    endforeach()
    foreach(ex IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${ex}")
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LIBS} Threads::Threads)
        dvr_target_warnings(${name})
        if(ARG_QT)
            set_target_properties(${name} PROPERTIES AUTOMOC ON)
        endif()
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LIBS} Threads::Threads)
    endif()
endfunction()

# dvr_gtest(<name> DIRS <dir>... LIBS <lib>...)
# One GoogleTest program from every *_test.cpp in the folders, with GoogleTest's
# main unless a test file defines its own; each test case becomes a CTest test.
# Skipped while the folders hold no test.
function(dvr_gtest name)
    cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*_test.cpp")
        list(APPEND sources ${found})
    endforeach()
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    # gtest_main gives the program its main(); a test folder that needs its own
    # (e.g. one that builds a QApplication first) defines main() in one of its
    # files, and the linker then leaves the library's unused.
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} dvr_test_support GTest::gtest GTest::gmock
        GTest::gtest_main)
    dvr_target_warnings(${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    # The environment is a list-valued property, which the discovery script
    # of CMake 3.25 splits into separate arguments (only the first entry would
    # arrive). A file that CTest reads after the discovered tests sets it whole.
    set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(CONFIGURE OUTPUT ${environment_file} @ONLY CONTENT
        "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${DVR_TEST_ENVIRONMENT}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
