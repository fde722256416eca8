// Add-on images: shared objects loaded at run time (dlopen/dlsym).
#pragma once

#include <OS.h>

#include <climits>

typedef int32 image_id;

typedef enum {
    B_APP_IMAGE = 1,
    B_LIBRARY_IMAGE,
    B_ADD_ON_IMAGE,
    B_SYSTEM_IMAGE,
} image_type;

enum {
    B_SYMBOL_TYPE_DATA = 0x1,
    B_SYMBOL_TYPE_TEXT = 0x2,
    B_SYMBOL_TYPE_ANY = 0x5,
};

struct image_info {
    image_id id;
    image_type type;
    int32 sequence;
    int32 init_order;
    char name[PATH_MAX]; // the file's path
    void* text;
    void* data;
    int32 text_size;
    int32 data_size;
};

image_id load_add_on(const char* path);
status_t unload_add_on(image_id image);
status_t get_image_symbol(image_id image, const char* name, int32 symbolType, void** location);
status_t get_image_info(image_id image, image_info* info);
// Walks the images of the running process in load order; start with *cookie 0.
status_t get_next_image_info(team_id team, int32* cookie, image_info* info);
