# Helpers shared by every library of the tree.
#
# corvane_library(NAME DIR <dir> [SUBDIRS names...] [DEPS libs...])
#   A static library from the .cpp files at the top of DIR and of its SUBDIRS
#   (not its tests/), exporting DIR/include and, for the library itself, DIR
#   and DIR/private.
# corvane_tests(DIR <dir> LIBS libs...)
#   One GoogleTest executable per DIR/tests/*Test.cpp, registered with ctest.

function(corvane_library name)
    cmake_parse_arguments(ARG "" "DIR" "SUBDIRS;DEPS" ${ARGN})
    set(patterns ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
    foreach(sub ${ARG_SUBDIRS})
        list(APPEND patterns ${ARG_DIR}/${sub}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(NOT sources)
        # A library whose first sources are still to come.
        set(sources ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    if(EXISTS ${ARG_DIR}/include)
        target_include_directories(${name} PUBLIC ${ARG_DIR}/include)
    endif()
    target_include_directories(${name} PRIVATE ${ARG_DIR} ${ARG_DIR}/private)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(corvane_tests)
    if(NOT CORVANE_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "DIR;PREFIX" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${ARG_DIR}/tests/*Test.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${ARG_DIR}/tests/*Fixture.cpp)
    foreach(test ${tests})
        get_filename_component(stem ${test} NAME_WE)
        set(target ${ARG_PREFIX}_${stem})
        add_executable(${target} ${test} ${helpers})
        target_include_directories(${target} PRIVATE ${ARG_DIR} ${ARG_DIR}/private ${ARG_DIR}/tests)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} corvane_test_main GTest::gmock)
        gtest_discover_tests(${target} TEST_PREFIX "${target}." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
    endforeach()
endfunction()
