/*
 * Converts between UTF-8 strings and the interface's UTF-16 texts by hand. MakeText allocates a
 * text that its caller must free or hand on; AnswerText hands it to the result through
 * kv_text_assign, and ReadText copies a text into an ordinary string.
 */
#pragma once

// Texts of the plug-in interface for the test plug-ins, without any library: UTF-8 in the test's C
// exports, UTF-16 on the interface.
#include <string>

#include "sdk/KelvanePlugin.h"

inline kv_text MakeText(const std::string& utf8)
{
    std::u16string wide;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask strips the length marker from the lead byte. For C3 A9, C3 & 1F gives 3, and
        // the loop makes (3 << 6) | 29 = E9.
        uint32_t code = extra ? c & (0x3F >> extra) : c;
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            code = (code << 6) | (utf8[i + k] & 0x3F);
        i += extra + 1;
        // Codes beyond 16 bits need a surrogate pair: 1F600 less 10000 is F600, giving D83D and
        // DE00.
        if (code >= 0x10000) {
            wide += char16_t(0xD800 + ((code - 0x10000) >> 10));
            wide += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += char16_t(code);
        }
    }
    return kv_text_alloc(reinterpret_cast<const kv_char*>(wide.data()), uint32_t(wide.size()));
}

inline std::string ReadText(const kv_char* text)
{
    std::string utf8;
    const uint32_t length = kv_text_length(text);
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t code = text[i];
        // The low half is consumed along with the high one, so D83D DE00 becomes the single code
        // 1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            utf8 += char(0xC0 | (code >> 6));
            utf8 += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += char(0xE0 | (code >> 12));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        } else {
            utf8 += char(0xF0 | (code >> 18));
            utf8 += char(0x80 | ((code >> 12) & 0x3F));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

inline kv_result AnswerText(kv_text* result, const std::string& utf8)
{
    kv_text_assign(result, MakeText(utf8));
    return KV_OK;
}
