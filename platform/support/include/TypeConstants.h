// Type codes of message fields and node attributes.
#pragma once

#include <SupportDefs.h>

// Packs four ASCII characters into one integer per kind of data; GCC and Clang put the first
// character in the highest byte, so 'BOOL' is 0x424F4F4C. A code already stored with an attribute
// has to keep its value, or old data no longer matches its constant.
enum : type_code {
    B_ANY_TYPE = 'ANYT',
    B_ASCII_TYPE = 'TEXT',
    B_BOOL_TYPE = 'BOOL',
    B_CHAR_TYPE = 'CHAR',
    B_COLOR_8_BIT_TYPE = 'CLRB',
    B_DOUBLE_TYPE = 'DBLE',
    B_FLOAT_TYPE = 'FLOT',
    B_GRAYSCALE_8_BIT_TYPE = 'GRYB',
    B_INT16_TYPE = 'SHRT',
    // 'LONG' means 32 bits here, even where C's long has 64; the 64-bit code is 'LLNG'.
    B_INT32_TYPE = 'LONG',
    B_INT64_TYPE = 'LLNG',
    B_INT8_TYPE = 'BYTE',
    B_LARGE_ICON_TYPE = 'ICON',
    B_MESSAGE_TYPE = 'MSGG',
    B_MESSENGER_TYPE = 'MSNG',
    B_MIME_STRING_TYPE = 'MIMS',
    B_MIME_TYPE = 'MIME',
    B_MINI_ICON_TYPE = 'MICN',
    B_MONOCHROME_1_BIT_TYPE = 'MNOB',
    B_NODE_REF_TYPE = 'NREF',
    B_OBJECT_TYPE = 'OPTR',
    B_OFF_T_TYPE = 'OFFT',
    B_PATTERN_TYPE = 'PATN',
    B_POINTER_TYPE = 'PNTR',
    B_POINT_TYPE = 'BPNT',
    B_RAW_TYPE = 'RAWT',
    B_RECT_TYPE = 'RECT',
    B_REF_TYPE = 'RREF',
    B_RGB_32_BIT_TYPE = 'RGBB',
    B_RGB_COLOR_TYPE = 'RGBC',
    B_SIZE_T_TYPE = 'SIZT',
    B_SSIZE_T_TYPE = 'SSZT',
    B_STRING_TYPE = 'CSTR',
    B_TIME_TYPE = 'TIME',
    B_UINT16_TYPE = 'USHT',
    B_UINT32_TYPE = 'ULNG',
    B_UINT64_TYPE = 'ULLG',
    B_UINT8_TYPE = 'UBYT',
};

// The generic MIME types the platform answers where nothing better is known.
#define B_FILE_MIME_TYPE "application/octet-stream"
// As a macro it expands to a string literal, so it can be joined to adjacent literals at compile
// time.
#define B_DIRECTORY_MIME_TYPE "application/x-vnd.Be-directory"
#define B_SYMLINK_MIME_TYPE "application/x-vnd.Be-symlink"
#define B_VOLUME_MIME_TYPE "application/x-vnd.Be-volume"
#define B_APP_MIME_TYPE "application/x-vnd.Be-elfexecutable"
