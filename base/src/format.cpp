// The formatter: our own reading of the format, one conversion at a time. The digits of
// numbers come from the C library's snprintf called for that one conversion while this thread
// runs under the "C" locale, so that every number is exactly what the C library writes there
// and no process locale (a decimal comma, grouping) can change a file format. Text conversions,
// %ws among them, are written here.
#include <qb/format.h>
#include <qb/report.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <sys/types.h>

#include "text_utf.h"

namespace {

locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Runs the enclosing scope of this thread under the "C" locale.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// Where the text goes: a caller's buffer (cut at a whole UTF-8 character, always terminated)
// or a growing string. The length of the whole text is counted in both cases.
class Sink {
public:
    Sink(char* buffer, size_t size) : buffer_(buffer), size_(buffer != nullptr ? size : 0) {}
    explicit Sink(std::string* text) : text_(text) {}

    void put(const char* bytes, size_t n) {
        // No text the callers can hold is longer than an int counts; past that, stop early
        // rather than allocate or pad gigabytes.
        if (overflow_ || n > static_cast<size_t>(INT_MAX) - length_) {
            overflow_ = true;
            return;
        }
        if (text_ != nullptr) {
            text_->append(bytes, n);
        } else if (!cut_ && size_ > 0) {
            size_t room = size_ - 1 - stored_;
            if (n <= room) {
                std::memcpy(buffer_ + stored_, bytes, n);
                stored_ += n;
            } else {
                std::memcpy(buffer_ + stored_, bytes, room);
                stored_ += room;
                cut_ = true;
                // The first byte left out continues a character: drop that character's
                // bytes kept so far, so that no reader meets half a character.
                if (is_continuation(bytes[room]))
                    drop_partial_character();
            }
        }
        length_ += n;
    }
    void fill(char c, size_t n) {
        char block[64];
        std::memset(block, c, sizeof block);
        for (; n > sizeof block && !overflow_; n -= sizeof block)
            put(block, sizeof block);
        put(block, n);
    }
    void terminate() {
        if (size_ > 0)
            buffer_[stored_] = '\0';
    }
    size_t length() const { return length_; }
    bool overflow() const { return overflow_; }
    void set_overflow() { overflow_ = true; }

private:
    static bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

    // Steps back over the continuation bytes at the end of the buffer to the lead byte that
    // starts them and drops it too; bytes that are not UTF-8 are kept as they are.
    void drop_partial_character() {
        size_t end = stored_;
        size_t back = 0;
        while (back < 3 && end > back && is_continuation(buffer_[end - 1 - back]))
            ++back;
        if (end <= back)
            return;
        unsigned char lead = static_cast<unsigned char>(buffer_[end - 1 - back]);
        size_t needs = (lead & 0xE0) == 0xC0   ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
        // The character started at `lead` and was cut: it needs more than the bytes kept.
        if (needs > back + 1)
            stored_ = end - 1 - back;
    }

    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::string* text_ = nullptr;
    size_t length_ = 0;
    size_t stored_ = 0; // bytes in the buffer
    bool cut_ = false;  // the buffer is full: nothing more is stored
    bool overflow_ = false;
};

enum class Length { none, hh, h, l, ll, z, j, t, L, w };

// One conversion as the format writes it, with "*" already replaced by the argument's value.
struct Conversion {
    char flags[6] = {};
    int flag_count = 0;
    bool left = false;
    int width = 0;
    int precision = -1; // -1: none given
    Length length = Length::none;
    char conversion = 0;
};

bool has_flag(const Conversion& conv, char flag) {
    return std::memchr(conv.flags, flag, static_cast<size_t>(conv.flag_count)) != nullptr;
}

// The C library's text of one numeric conversion; `modifier` is the length modifier that fits
// the type of `value`.
template <class T>
void put_number(Sink& out, const Conversion& conv, const char* modifier, T value) {
    char pattern[48];
    char* p = pattern;
    *p++ = '%';
    for (int i = 0; i < conv.flag_count; ++i)
        *p++ = conv.flags[i];
    p += std::snprintf(p, 12, "%d", conv.width);
    if (conv.precision >= 0)
        p += std::snprintf(p, 13, ".%d", conv.precision);
    p += std::snprintf(p, 4, "%s", modifier);
    *p++ = conv.conversion;
    *p = '\0';

    char local[128];
    int n = std::snprintf(local, sizeof local, pattern, value);
    if (n < 0) {
        out.set_overflow(); // the one conversion is longer than an int counts
        return;
    }
    if (static_cast<size_t>(n) < sizeof local) {
        out.put(local, static_cast<size_t>(n));
        return;
    }
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), pattern, value);
    out.put(large.data(), static_cast<size_t>(n));
}

// Pads a text of `count` characters to the width, on the side the flags say.
template <class Body>
void put_padded(Sink& out, const Conversion& conv, size_t count, Body body) {
    size_t pad = conv.width > 0 && static_cast<size_t>(conv.width) > count
                     ? static_cast<size_t>(conv.width) - count
                     : 0;
    if (!conv.left)
        out.fill(' ', pad);
    body();
    if (conv.left)
        out.fill(' ', pad);
}

void put_text(Sink& out, const Conversion& conv, const char* text) {
    // As the C library: a null text reads "(null)", or nothing when the precision is too
    // short to hold that word.
    if (text == nullptr)
        text = conv.precision >= 0 && conv.precision < 6 ? "" : "(null)";
    size_t n = conv.precision >= 0 ? strnlen(text, static_cast<size_t>(conv.precision))
                                   : std::strlen(text);
    put_padded(out, conv, n, [&] { out.put(text, n); });
}

// UTF-16 text written as UTF-8; width and precision count characters.
void put_wide_text(Sink& out, const Conversion& conv, const char16_t* text) {
    if (text == nullptr) {
        put_text(out, conv, nullptr);
        return;
    }
    size_t limit = conv.precision >= 0 ? static_cast<size_t>(conv.precision) : SIZE_MAX;
    size_t characters = 0;
    for (const char16_t* s = text; characters < limit && *s != 0; ++characters)
        qb_utf::decode_utf16(s);
    put_padded(out, conv, characters, [&] {
        const char16_t* s = text;
        for (size_t i = 0; i < characters; ++i) {
            char bytes[4];
            out.put(bytes, qb_utf::encode_utf8(qb_utf::decode_utf16(s), bytes));
        }
    });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits; answers false when it does not fit an int.
bool read_count(const char*& f, int* value) {
    int64_t n = 0;
    for (; is_digit(*f); ++f) {
        n = n * 10 + (*f - '0');
        if (n > INT_MAX)
            return false;
    }
    *value = static_cast<int>(n);
    return true;
}

Length read_length(const char*& f) {
    switch (*f) {
    case 'h':
        ++f;
        return *f == 'h' ? (++f, Length::hh) : Length::h;
    case 'l':
        ++f;
        return *f == 'l' ? (++f, Length::ll) : Length::l;
    case 'z':
        return ++f, Length::z;
    case 'j':
        return ++f, Length::j;
    case 't':
        return ++f, Length::t;
    case 'L':
        return ++f, Length::L;
    case 'w':
        return ++f, Length::w;
    default:
        return Length::none;
    }
}

long long signed_argument(Length length, va_list& args) {
    switch (length) {
    case Length::hh:
        return static_cast<signed char>(va_arg(args, int));
    case Length::h:
        return static_cast<short>(va_arg(args, int));
    case Length::l:
        return va_arg(args, long);
    case Length::ll:
        return va_arg(args, long long);
    case Length::z:
        return va_arg(args, ssize_t);
    case Length::j:
        return va_arg(args, intmax_t);
    case Length::t:
        return va_arg(args, ptrdiff_t);
    default:
        return va_arg(args, int);
    }
}

unsigned long long unsigned_argument(Length length, va_list& args) {
    switch (length) {
    case Length::hh:
        return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::h:
        return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::l:
        return va_arg(args, unsigned long);
    case Length::ll:
        return va_arg(args, unsigned long long);
    case Length::z:
        return va_arg(args, size_t);
    case Length::j:
        return va_arg(args, uintmax_t);
    case Length::t:
        return static_cast<unsigned long long>(va_arg(args, ptrdiff_t));
    default:
        return va_arg(args, unsigned int);
    }
}

static_assert(sizeof(intmax_t) <= sizeof(long long) && sizeof(ptrdiff_t) <= sizeof(long long),
              "every integer argument must fit the widest type the conversions use");

// Writes one conversion at `f` (just past the '%'); advances `f` past it. Answers false for a
// malformed conversion.
bool convert(Sink& out, const char*& f, va_list& args) {
    Conversion conv;
    for (; std::strchr("-+ #0", *f) != nullptr && *f != '\0'; ++f) {
        if (*f == '-')
            conv.left = true;
        else if (!has_flag(conv, *f) && conv.flag_count < 5)
            conv.flags[conv.flag_count++] = *f;
    }
    if (*f == '*') {
        ++f;
        conv.width = va_arg(args, int);
        if (conv.width < 0) {
            // A negative width from the arguments is a '-' flag and its size.
            conv.left = true;
            conv.width = conv.width == INT_MIN ? INT_MAX : -conv.width;
        }
    } else if (!read_count(f, &conv.width)) {
        return false;
    }
    if (*f == '$')
        return false; // positional arguments are not supported
    if (*f == '.') {
        ++f;
        if (*f == '*') {
            ++f;
            conv.precision = va_arg(args, int);
            if (conv.precision < 0)
                conv.precision = -1; // as if none were given
        } else if (!read_count(f, &conv.precision)) {
            return false;
        }
    }
    if (conv.left && conv.flag_count < 5)
        conv.flags[conv.flag_count++] = '-';
    conv.length = read_length(f);
    conv.conversion = *f;
    if (conv.conversion == '\0')
        return false;
    ++f;

    const Length length = conv.length;
    switch (conv.conversion) {
    case '%':
        out.put("%", 1);
        return length == Length::none;
    case 'd':
    case 'i':
        if (length == Length::L || length == Length::w)
            return false;
        put_number(out, conv, "ll", signed_argument(length, args));
        return true;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (length == Length::L || length == Length::w)
            return false;
        put_number(out, conv, "ll", unsigned_argument(length, args));
        return true;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (length == Length::L) {
            put_number(out, conv, "L", va_arg(args, long double));
            return true;
        }
        // "l" before a real conversion has no effect ("%lf", "%.18lg").
        if (length != Length::none && length != Length::l)
            return false;
        put_number(out, conv, "", va_arg(args, double));
        return true;
    case 'p':
        if (length != Length::none)
            return false;
        put_number(out, conv, "", va_arg(args, void*));
        return true;
    case 'c': {
        if (length == Length::w) {
            // One UTF-16 unit (a char16_t argument, promoted to int); half a surrogate pair
            // stands for no character and is written as the replacement character.
            char32_t unit = static_cast<char16_t>(va_arg(args, int));
            if (qb_utf::is_high_surrogate(unit) || qb_utf::is_low_surrogate(unit))
                unit = qb_utf::kReplacement;
            char bytes[4];
            size_t n = qb_utf::encode_utf8(unit, bytes);
            put_padded(out, conv, 1, [&] { out.put(bytes, n); });
            return true;
        }
        if (length != Length::none)
            return false; // wchar_t is not this library's wide character
        char c = static_cast<char>(static_cast<unsigned char>(va_arg(args, int)));
        put_padded(out, conv, 1, [&] { out.put(&c, 1); });
        return true;
    }
    case 's':
        if (length == Length::w) {
            put_wide_text(out, conv, va_arg(args, const char16_t*));
            return true;
        }
        if (length != Length::none)
            return false;
        put_text(out, conv, va_arg(args, const char*));
        return true;
    default:
        // Unknown conversions, and %n: a format must never write through its arguments.
        return false;
    }
}

// The core: formats into `out`; answers false for a malformed format.
bool format_into(Sink& out, const char* format, va_list args) {
    va_list ap;
    va_copy(ap, args);
    CLocaleScope c_numbers;
    bool ok = true;
    for (const char* f = format; *f != '\0';) {
        if (*f != '%') {
            const char* run = f;
            while (*f != '\0' && *f != '%')
                ++f;
            out.put(run, static_cast<size_t>(f - run));
            continue;
        }
        ++f;
        if (!convert(out, f, ap)) {
            ok = false;
            break;
        }
    }
    va_end(ap);
    return ok;
}

int finish(const char* routine, const char* format, bool ok, const Sink& out) {
    if (!ok) {
        dbg_err_crash(routine, "malformed format \"%s\"", format);
        return -1;
    }
    if (out.overflow()) {
        dbg_err_crash(routine, "text of format \"%s\" is longer than %d bytes", format, INT_MAX);
        return -1;
    }
    return static_cast<int>(out.length());
}

int format_to_string(const char* routine, std::string* text, const char* format, va_list args) {
    if (format == nullptr) {
        dbg_err_crash(routine, "NULL format");
        return -1;
    }
    Sink out(text);
    bool ok = format_into(out, format, args);
    return finish(routine, format, ok, out);
}

int scan(const char* routine, const char* text, const char* format, va_list args) {
    if (text == nullptr || format == nullptr) {
        dbg_err_crash(routine, "NULL %s", text == nullptr ? "text" : "format");
        return EOF;
    }
    CLocaleScope c_numbers;
    return std::vsscanf(text, format, args);
}

} // namespace

extern "C" {

int btk_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    if (format == nullptr) {
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
        dbg_err_crash("btk_vsnprintf", "NULL format");
        return -1;
    }
    Sink out(buffer, size);
    bool ok = format_into(out, format, args);
    out.terminate();
    return finish("btk_vsnprintf", format, ok, out);
}

int btk_vfprintf(FILE* stream, const char* format, va_list args) {
    if (stream == nullptr) {
        dbg_err_crash("btk_vfprintf", "NULL stream");
        return -1;
    }
    std::string text;
    int length = format_to_string("btk_vfprintf", &text, format, args);
    if (length < 0)
        return -1;
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? length : -1;
}

int btk_sprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int tal_sprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = btk_vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int tal_wsprintf(char16_t* buffer, size_t capacity, const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    int length = format_to_string("tal_wsprintf", &text, format, args);
    va_end(args);
    if (buffer != nullptr && capacity > 0)
        buffer[0] = 0;
    if (length < 0)
        return -1;
    // Every character takes as many UTF-16 units as it needs; the whole text's count is the
    // answer, the buffer holds what fits.
    size_t units = 0;
    size_t stored = 0;
    bool full = buffer == nullptr || capacity == 0;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str()); *s != 0;) {
        char16_t pair[2];
        size_t n = qb_utf::encode_utf16(qb_utf::decode_utf8(s), pair);
        units += n;
        if (!full && stored + n < capacity) {
            for (size_t k = 0; k < n; ++k)
                buffer[stored++] = pair[k];
        } else {
            full = true;
        }
    }
    if (buffer != nullptr && capacity > 0)
        buffer[stored] = 0;
    if (units > static_cast<size_t>(INT_MAX))
        return -1;
    return static_cast<int>(units);
}

int btk_sscanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = scan("btk_sscanf", text, format, args);
    va_end(args);
    return n;
}

int tal_sscanf(const char* text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = scan("tal_sscanf", text, format, args);
    va_end(args);
    return n;
}

size_t btk_strftime(char* buffer, size_t size, const char* format, const struct tm* time) {
    if (buffer == nullptr || format == nullptr || time == nullptr) {
        dbg_err_crash("btk_strftime", "NULL %s",
                      buffer == nullptr   ? "buffer"
                      : format == nullptr ? "format"
                                          : "time");
        return 0;
    }
    if (size == 0)
        return 0;
    buffer[0] = '\0';
    return strftime_l(buffer, size, format, time, c_locale());
}

int btk_ecvt(double value, int ndigits, int* decimal_point, int* sign, char* digits, size_t size) {
    if (decimal_point == nullptr || sign == nullptr || digits == nullptr) {
        dbg_err_crash("btk_ecvt", "NULL output");
        return -1;
    }
    if (ndigits < 1) {
        dbg_err_crash("btk_ecvt", "%d digits asked for; at least 1 is needed", ndigits);
        return -1;
    }
    if (size < static_cast<size_t>(ndigits) + 1) {
        dbg_err_crash("btk_ecvt", "%d digits do not fit a buffer of %zu bytes", ndigits, size);
        return -1;
    }
    *sign = std::signbit(value) ? 1 : 0;
    if (!std::isfinite(value)) {
        std::snprintf(digits, size, "%s", std::isnan(value) ? "nan" : "inf");
        *decimal_point = 0;
        return 0;
    }
    // %e rounds to ndigits significant digits once; its exponent places the point.
    std::string text;
    {
        CLocaleScope c_numbers;
        int n = std::snprintf(nullptr, 0, "%.*e", ndigits - 1, std::fabs(value));
        text.resize(static_cast<size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), "%.*e", ndigits - 1, std::fabs(value));
    }
    size_t e = text.find('e');
    size_t k = 0;
    for (size_t i = 0; i < e; ++i)
        if (is_digit(text[i]))
            digits[k++] = text[i];
    digits[k] = '\0';
    *decimal_point = std::atoi(text.c_str() + e + 1) + 1;
    return 0;
}

} // extern "C"
