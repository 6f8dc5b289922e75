// UTF-8 <-> UTF-16 conversion and the wide string primitives.
#include <qb/mem.h>
#include <qb/text.h>

#include <cstdint>

#include "text_utf.h"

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

char16_t* wsdup(const char16_t* source) {
    if (source == nullptr)
        return nullptr;
    const size_t units = static_cast<size_t>(wslen(source)) + 1;
    return wscpy(static_cast<char16_t*>(getmem(units * sizeof(char16_t))), source);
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

int wu_strncmp(const char16_t* a, const char16_t* b, int count) {
    static const char16_t kEmpty[] = {0};
    if (a == nullptr)
        a = kEmpty;
    if (b == nullptr)
        b = kEmpty;
    for (int i = 0; i < count; ++i) {
        if (a[i] != b[i] || a[i] == 0)
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    return 0;
}

char16_t* strtows(const char* source, char16_t* target, size_t capacity) {
    if (target == nullptr || capacity == 0)
        return target;
    size_t n = 0;
    if (source != nullptr) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(source);
        while (*s != 0) {
            char32_t cp = qb_utf::decode_utf8(s);
            char16_t units[2];
            size_t count = qb_utf::encode_utf16(cp, units);
            if (n + count >= capacity)
                break;
            for (size_t k = 0; k < count; ++k)
                target[n++] = units[k];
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
        const char16_t* s = source;
        while (*s != 0) {
            char bytes[4];
            size_t len = qb_utf::encode_utf8(qb_utf::decode_utf16(s), bytes);
            if (n + len >= capacity)
                break;
            for (size_t k = 0; k < len; ++k)
                target[n++] = bytes[k];
        }
    }
    target[n] = 0;
    return target;
}

const char* wstr_ret(const char16_t* name) {
    // A ring of texts per thread: each call takes the next, so the texts of the last few calls
    // stay valid together and no two threads share one.
    thread_local char texts[QB_WSTR_RET_COUNT][QB_WSTR_RET_SIZE];
    thread_local int next = 0;
    char* text = texts[next];
    next = (next + 1) % QB_WSTR_RET_COUNT;
    return wstostr(name, text, QB_WSTR_RET_SIZE);
}

} // extern "C"
