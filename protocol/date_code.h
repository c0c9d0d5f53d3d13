#pragma once
// The firmware versions are date codes (0x20180724 for 24 July 2018), shown as their eight
// hexadecimal digits wherever they are shown.

#include <cstdint>
#include <cstdio>
#include <string>

namespace protocol {

inline std::string DateCodeText(uint32_t code) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", code);
    return text;
}

}  // namespace protocol
