// UTF-8 and UTF-16 coding steps shared by the text family, the formatter and the string
// classes. Private to the base library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qb_utf {

constexpr char32_t kReplacement = 0xFFFD;

inline bool is_high_surrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool is_low_surrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Decodes one UTF-8 character at `s`; advances `s` past it (never past the terminator).
// Overlong forms, surrogates, code points above U+10FFFF and stray bytes decode as the
// replacement character.
inline char32_t decode_utf8(const unsigned char*& s) {
    unsigned char c = *s++;
    if (c < 0x80)
        return c;
    int extra;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if ((*s & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (*s++ & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

// Decodes one UTF-16 character at `s` (a pair counts as one); advances `s`. An unpaired
// surrogate decodes as the replacement character.
inline char32_t decode_utf16(const char16_t*& s) {
    char32_t u = *s++;
    if (is_high_surrogate(u) && is_low_surrogate(*s))
        return 0x10000 + ((u - 0xD800) << 10) + (*s++ - 0xDC00);
    if (is_high_surrogate(u) || is_low_surrogate(u))
        return kReplacement;
    return u;
}

// Writes the UTF-8 form of `cp` into `out` (room for 4 bytes); answers the byte count.
inline size_t encode_utf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Writes the UTF-16 form of `cp` into `out` (room for 2 units); answers the unit count.
inline size_t encode_utf16(char32_t cp, char16_t* out) {
    if (cp < 0x10000) {
        out[0] = static_cast<char16_t>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return 2;
}

} // namespace qb_utf
