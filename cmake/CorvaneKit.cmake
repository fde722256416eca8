# Helpers shared by every library of the tree.
#
# corvane_library(NAME DIR <dir> [SUBDIRS names...] [DEPS libs...])
#   A static library from the .cpp files at the top of DIR and of its SUBDIRS
#   (not its tests/), exporting DIR/include and, for the library itself, DIR
#   and DIR/private.
# corvane_kit(NAME DIR <dir> [SUBDIRS names...] [KITS kits...] [DEPS libs...])
#   One kit of the platform layer. Its sources compile into NAME_objects, and
#   every kit's objects go into the one shared library corvane_kits, so a
#   process holds one copy of each kit's state however many of its modules
#   use it. NAME is what users link: the kit's headers and those of the KITS
#   below it, its DEPS, and corvane_kits. Call corvane_kits_library() once
#   after the last kit.
# corvane_tests(DIR <dir> LIBS libs...)
#   One GoogleTest executable per DIR/tests/*Test.cpp, registered with ctest.

# Sets out_var to the sources of a library's DIR and SUBDIRS.
function(corvane_library_sources out_var dir)
    set(patterns ${dir}/*.cpp ${dir}/*.c)
    foreach(sub ${ARGN})
        list(APPEND patterns ${dir}/${sub}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    if(NOT sources)
        # A library whose first sources are still to come.
        set(sources ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

function(corvane_library name)
    cmake_parse_arguments(ARG "" "DIR" "SUBDIRS;DEPS" ${ARGN})
    corvane_library_sources(sources ${ARG_DIR} ${ARG_SUBDIRS})
    add_library(${name} STATIC ${sources})
    if(EXISTS ${ARG_DIR}/include)
        target_include_directories(${name} PUBLIC ${ARG_DIR}/include)
    endif()
    target_include_directories(${name} PRIVATE ${ARG_DIR} ${ARG_DIR}/private)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(corvane_kit name)
    cmake_parse_arguments(ARG "" "DIR" "SUBDIRS;KITS;DEPS" ${ARGN})
    corvane_library_sources(sources ${ARG_DIR} ${ARG_SUBDIRS})
    add_library(${name}_objects OBJECT ${sources})
    if(EXISTS ${ARG_DIR}/include)
        target_include_directories(${name}_objects PUBLIC ${ARG_DIR}/include)
    endif()
    target_include_directories(${name}_objects PRIVATE ${ARG_DIR} ${ARG_DIR}/private)
    list(TRANSFORM ARG_KITS APPEND _objects OUTPUT_VARIABLE lower_objects)
    target_link_libraries(${name}_objects PUBLIC ${lower_objects} ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY CORVANE_KIT_OBJECTS ${name}_objects)

    add_library(${name} INTERFACE)
    if(EXISTS ${ARG_DIR}/include)
        target_include_directories(${name} INTERFACE ${ARG_DIR}/include)
    endif()
    target_link_libraries(${name} INTERFACE ${ARG_KITS} ${ARG_DEPS} corvane_kits)
endfunction()

# The shared library of every kit made so far.
function(corvane_kits_library)
    get_property(objects GLOBAL PROPERTY CORVANE_KIT_OBJECTS)
    add_library(corvane_kits SHARED ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
    target_link_libraries(corvane_kits PRIVATE ${objects})
    set_target_properties(corvane_kits PROPERTIES BUILD_RPATH_USE_ORIGIN ON)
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
