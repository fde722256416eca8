// KRecord: a copy of one attribute (name, type and data).
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class KRecord {
public:
    KRecord(const char* name, type_code type, const void* data, size_t size);

    const char* Name() const;
    type_code Type() const;
    size_t Size() const;
    const void* Data() const;
    // The data for a string attribute (up to its first NUL), else "???".
    std::string Text() const;

private:
    std::string fName;
    type_code fType;
    std::vector<char> fData;
};
