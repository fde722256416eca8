// Names of platform constants, for values shown as text.
#pragma once

#include <SupportDefs.h>

#include <cstddef>

class BMessage;

// The constant's name for 14 system message codes, else name_of_specifier.
const char* name_of_command(int32 what);
// B_NO_SPECIFIER ... B_ID_SPECIFIER, else "???".
const char* name_of_specifier(int32 what);
// The constant's name of a type code, else "unknown data type".
const char* name_of_data_type(uint32 type);

// A four-byte code as its four characters when all are printable, else as
// eight hex digits; bufferSize must allow 9 bytes, else nothing is written
// (answers the length written).
int32 seewhat(uint32 code, char* buffer, size_t bufferSize);

// One field value of a message as text, by the field's type; "???" for a
// type without a text form. Answers the length written.
int32 sprint_data(char* buffer, size_t bufferSize, int32 type, const BMessage* message,
                  const char* name, int32 index);
