# Writes a C++ source with the data of every resource of the manifest.
# Run as: cmake -DMANIFEST=<resources.txt> -DSOURCE_DIR=<dir> -DOUTPUT=<file.cpp> -P EmbedResources.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/ResourceManifest.cmake)
corvane_read_manifest(${MANIFEST} ${SOURCE_DIR} entries)

set(body "// Generated from resources/resources.txt; do not edit.\n#include <CompiledResources.h>\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(entry ${entries})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 code)
    list(GET fields 1 id)
    list(GET fields 2 name)
    list(GET fields 3 file)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Keep lines short for the compiler's diagnostics and for diffs.
    string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
    string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
    if(size EQUAL 0)
        set(bytes "0")
    endif()
    string(APPEND body "const unsigned char kData${index}[] = {\n    ${bytes}\n};\n")
    string(APPEND table "    {${code}u, ${id}, \"${name}\", kData${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()

if(index EQUAL 0)
    string(APPEND body "const BPrivate::CompiledResource* const kTable = nullptr;\nconstexpr size_t kCount = 0;\n")
else()
    string(APPEND body "const BPrivate::CompiledResource kTable[] = {\n${table}};\nconstexpr size_t kCount = sizeof(kTable) / sizeof(kTable[0]);\n")
endif()
string(APPEND body "\n} // namespace\n\nconst BPrivate::CompiledResource* BPrivate::compiled_resources(size_t* count) {\n    *count = kCount;\n    return kTable;\n}\n")

file(WRITE ${OUTPUT} "${body}")
