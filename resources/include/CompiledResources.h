// The resources compiled into the program from resources/resources.txt.
//
// The generated source holds one table in manifest order; the storage kit's
// BResources reads it. Plain types only, so this library needs no other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BPrivate {

struct CompiledResource {
    uint32_t type; // four-character code
    int32_t id;
    const char* name;
    const unsigned char* data;
    size_t size;
};

// The table and its length; valid for the whole run.
const CompiledResource* compiled_resources(size_t* count);

} // namespace BPrivate
