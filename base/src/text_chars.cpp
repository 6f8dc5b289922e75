// Character classes and case changes of narrow and wide text. Only ASCII letters change case:
// the base library does not depend on a locale, and narrow and wide paths must agree.
#include <qb/text.h>

namespace {

template <class C>
C ascii_lower(C c) {
    return c >= 'A' && c <= 'Z' ? static_cast<C>(c - 'A' + 'a') : c;
}

template <class C>
C ascii_upper(C c) {
    return c >= 'a' && c <= 'z' ? static_cast<C>(c - 'a' + 'A') : c;
}

} // namespace

extern "C" {

int btk_strcasecmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    while (*x != 0 && ascii_lower(*x) == ascii_lower(*y)) {
        ++x;
        ++y;
    }
    return static_cast<int>(ascii_lower(*x)) - static_cast<int>(ascii_lower(*y));
}

char* convert_to_lower(char* text) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p)
        *p = ascii_lower(*p);
    return text;
}

char* tal_cnvrt_to_upper(char* text) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p)
        *p = ascii_upper(*p);
    return text;
}

char16_t* wcnvrt_to_upper(char16_t* text) {
    for (char16_t* p = text; p != nullptr && *p != 0; ++p)
        *p = ascii_upper(*p);
    return text;
}

int blankstr(const char16_t* text) {
    if (text == nullptr)
        return 1;
    for (; *text != 0; ++text)
        if (*text != u' ' && *text != u'\t')
            return 0;
    return 1;
}

int empty_string(const char16_t* text) {
    return text == nullptr || text[0] == 0 ? 1 : 0;
}

int is_valid_wc(char16_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return 0;
    switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u'.':
    case 0xFFFE:
    case 0xFFFF:
        return 0;
    default:
        return 1;
    }
}

} // extern "C"
