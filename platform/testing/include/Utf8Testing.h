// Helpers for tests about names that hold multi-byte UTF-8 characters:
// building long ones and checking that a shortened one was cut cleanly.
#pragma once

#include <string>

namespace testing_utf8 {

// `piece` `count` times over.
inline std::string Repeated(const std::string& piece, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += piece;
    return text;
}

// True for well-formed UTF-8 structure: no stray continuation byte and no
// sequence cut short.
inline bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; k++) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace testing_utf8
