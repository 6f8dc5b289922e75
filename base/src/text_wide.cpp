// UTF-8 <-> UTF-16 conversion and the wide string primitives.
#include <qb/text.h>

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at `s`; advances `s`. Overlong forms, surrogates and code points
// above U+10FFFF decode as the replacement character.
char32_t decode_utf8(const unsigned char*& s) {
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

} // namespace

extern "C" {

int wslen(const char16_t* text) {
    if (text == nullptr)
        return 0;
    int n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

char16_t* wscpy(char16_t* target, const char16_t* source) {
    if (target == nullptr)
        return nullptr;
    size_t i = 0;
    if (source != nullptr)
        for (; source[i] != 0; ++i)
            target[i] = source[i];
    target[i] = 0;
    return target;
}

int wscmp(const char16_t* a, const char16_t* b) {
    static const char16_t kEmpty[] = {0};
    if (a == nullptr)
        a = kEmpty;
    if (b == nullptr)
        b = kEmpty;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

char16_t* strtows(const char* source, char16_t* target, size_t capacity) {
    if (target == nullptr || capacity == 0)
        return target;
    size_t n = 0;
    if (source != nullptr) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
        while (*s != 0) {
            char32_t cp = decode_utf8(s);
            size_t units = cp >= 0x10000 ? 2 : 1;
            if (n + units >= capacity)
                break;
            if (units == 2) {
                cp -= 0x10000;
                target[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
                target[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                target[n++] = static_cast<char16_t>(cp);
            }
        }
    }
    target[n] = 0;
    return target;
}

char* wstostr(const char16_t* source, char* target, size_t capacity) {
    if (target == nullptr || capacity == 0)
        return target;
    size_t n = 0;
    if (source != nullptr) {
        for (size_t i = 0; source[i] != 0;) {
            char32_t cp = source[i++];
            if (cp >= 0xD800 && cp <= 0xDBFF && source[i] >= 0xDC00 && source[i] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (source[i++] - 0xDC00);
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = kReplacement;
            }
            unsigned char bytes[4];
            size_t len;
            if (cp < 0x80) {
                bytes[0] = static_cast<unsigned char>(cp);
                len = 1;
            } else if (cp < 0x800) {
                bytes[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
                bytes[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                len = 2;
            } else if (cp < 0x10000) {
                bytes[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
                bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                bytes[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                len = 3;
            } else {
                bytes[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
                bytes[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                bytes[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                bytes[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                len = 4;
            }
            if (n + len >= capacity)
                break;
            for (size_t k = 0; k < len; ++k)
                target[n++] = static_cast<char>(bytes[k]);
        }
    }
    target[n] = 0;
    return target;
}

} // extern "C"
