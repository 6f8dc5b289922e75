// The string classes. Conversions use the same coding steps as strtows/wstostr, without a
// capacity: the whole text is converted.
#include <qb/text.h>
#include <qb/zstring.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "text_utf.h"

namespace {

std::string to_utf8(const char16_t* text) {
    std::string out;
    if (text == nullptr)
        return out;
    for (const char16_t* s = text; *s != 0;) {
        char bytes[4];
        out.append(bytes, qb_utf::encode_utf8(qb_utf::decode_utf16(s), bytes));
    }
    return out;
}

std::u16string to_utf16(const char* text) {
    std::u16string out;
    if (text == nullptr)
        return out;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s != 0;) {
        char16_t units[2];
        out.append(units, qb_utf::encode_utf16(qb_utf::decode_utf8(s), units));
    }
    return out;
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text without the blanks around it.
std::string_view trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && is_blank(text[first]))
        ++first;
    while (last > first && is_blank(text[last - 1]))
        --last;
    return std::string_view(text).substr(first, last - first);
}

} // namespace

btkZString::btkZString(const char* text) : text_(or_empty(text)) {}
btkZString::btkZString(const char16_t* text) : text_(to_utf8(text)) {}
btkZString::btkZString(const btkWZString& text) : text_(to_utf8(text.c_str())) {}

btkZString& btkZString::operator=(const char* text) {
    text_ = or_empty(text);
    return *this;
}

btkZString& btkZString::operator=(const char16_t* text) {
    text_ = to_utf8(text);
    return *this;
}

btkZString& btkZString::operator+=(const btkZString& text) {
    text_ += text.text_;
    return *this;
}

btkZString& btkZString::operator+=(const char* text) {
    text_ += or_empty(text);
    return *this;
}

int btkZString::compare(const char* text) const {
    return std::strcmp(c_str(), or_empty(text));
}

bool btkZString::ToInt(int32_t* value) const {
    std::string_view t = trimmed(text_);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    int32_t parsed = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        return false;
    if (value != nullptr)
        *value = parsed;
    return true;
}

bool btkZString::ToDouble(double* value) const {
    std::string_view t = trimmed(text_);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double parsed = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        return false;
    if (value != nullptr)
        *value = parsed;
    return true;
}

int32_t btkZString::GetNWords(const char* separator) const {
    if (text_.empty())
        return 0;
    size_t step = separator != nullptr ? std::strlen(separator) : 0;
    if (step == 0)
        return 1;
    int32_t count = 1;
    for (size_t at = text_.find(separator); at != std::string::npos;
         at = text_.find(separator, at + step))
        ++count;
    return count;
}

btkZString btkZString::getWord(int32_t n, const char* separator) const {
    return getWords(n, n, separator);
}

btkZString btkZString::getWords(int32_t from, int32_t to, const char* separator) const {
    btkZString words;
    int32_t count = GetNWords(separator);
    if (from < 0 || from >= count || (to >= 0 && to < from))
        return words;
    if (to < 0 || to >= count)
        to = count - 1;
    size_t step = separator != nullptr ? std::strlen(separator) : 0;
    if (step == 0) {
        words.text_ = text_;
        return words;
    }
    // Start of word `from`, then the end of word `to`.
    size_t begin = 0;
    for (int32_t i = 0; i < from; ++i)
        begin = text_.find(separator, begin) + step;
    size_t end = begin;
    for (int32_t i = from; i <= to; ++i) {
        size_t next = text_.find(separator, end);
        end = next == std::string::npos ? text_.size() : next;
        if (i < to)
            end += step;
    }
    words.text_ = text_.substr(begin, end - begin);
    return words;
}

btkZString operator+(const btkZString& a, const btkZString& b) {
    btkZString sum(a);
    sum += b;
    return sum;
}

btkZString operator+(const btkZString& a, const char* b) {
    btkZString sum(a);
    sum += b;
    return sum;
}

btkZString operator+(const char* a, const btkZString& b) {
    btkZString sum(a);
    sum += b;
    return sum;
}

btkWZString::btkWZString(const char16_t* text) : text_(text != nullptr ? text : u"") {}
btkWZString::btkWZString(const char* text) : text_(to_utf16(text)) {}
btkWZString::btkWZString(const btkZString& text) : text_(to_utf16(text.c_str())) {}

btkWZString& btkWZString::operator=(const char16_t* text) {
    text_ = text != nullptr ? text : u"";
    return *this;
}

btkWZString& btkWZString::operator=(const char* text) {
    text_ = to_utf16(text);
    return *this;
}

btkWZString& btkWZString::operator+=(const btkWZString& text) {
    text_ += text.text_;
    return *this;
}

btkWZString& btkWZString::operator+=(const char16_t* text) {
    if (text != nullptr)
        text_ += text;
    return *this;
}

int btkWZString::compare(const char16_t* text) const {
    return wscmp(c_str(), text);
}

btkWZString operator+(const btkWZString& a, const btkWZString& b) {
    btkWZString sum(a);
    sum += b;
    return sum;
}
