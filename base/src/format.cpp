// Locale-independent formatting: every conversion runs under the "C" locale of this thread,
// whatever locale the process has chosen.
#include <qb/format.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

namespace {

class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t c_locale() {
        static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return loc;
    }
    locale_t previous_;
};

} // namespace

extern "C" {

int btk_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    if (format == nullptr)
        return -1;
    CLocaleScope c_locale;
    return std::vsnprintf(buffer, size, format, args);
}

int btk_vfprintf(FILE* stream, const char* format, va_list args) {
    if (stream == nullptr || format == nullptr)
        return -1;
    va_list measure;
    va_copy(measure, args);
    int length = btk_vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return -1;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    btk_vsnprintf(text.data(), text.size(), format, args);
    return std::fwrite(text.data(), 1, static_cast<size_t>(length), stream) ==
                   static_cast<size_t>(length)
               ? length
               : -1;
}

} // extern "C"
