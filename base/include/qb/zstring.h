// The base library's string classes: btkZString holds narrow UTF-8 text, btkWZString wide
// UTF-16 text. Each owns its text; converting between them changes the coding, never the
// characters (malformed units become U+FFFD). Nothing here depends on the process locale.
#pragma once
#include <stdint.h>

#include <string>

#include <qb/export.h>

class btkWZString;

class QB_API btkZString {
public:
    btkZString() = default;
    // A null text gives an empty string.
    btkZString(const char* text);
    // UTF-16 text converted to UTF-8.
    explicit btkZString(const char16_t* text);
    explicit btkZString(const btkWZString& text);

    btkZString& operator=(const char* text);
    btkZString& operator=(const char16_t* text);
    btkZString& operator+=(const btkZString& text);
    btkZString& operator+=(const char* text);

    // The text, terminated; valid until the string changes.
    const char* c_str() const { return text_.c_str(); }
    // Length in bytes.
    int32_t length() const { return static_cast<int32_t>(text_.size()); }
    bool isEmpty() const { return text_.empty(); }

    // Byte by byte, as strcmp: negative, 0 or positive. Null compares as the empty text.
    int compare(const char* text) const;
    int compare(const btkZString& text) const { return compare(text.c_str()); }
    bool operator==(const char* text) const { return compare(text) == 0; }
    bool operator==(const btkZString& text) const { return text_ == text.text_; }
    bool operator<(const btkZString& text) const { return compare(text) < 0; }

    // The whole text, with blanks allowed around it, read as a decimal int32 / a real ("1.5",
    // "-2e-3", "inf"; always with a point). Answers false, and leaves `value` alone, when the
    // text is not one number or is out of range.
    bool ToInt(int32_t* value) const;
    bool ToDouble(double* value) const;

    // Words are the pieces between occurrences of `separator` (a text, such as "\n" or " "); two
    // separators in a row enclose an empty word. An empty text has no words. A null or empty
    // separator makes the whole text one word.
    int32_t GetNWords(const char* separator) const;
    // Word `n`, counted from 0; empty when there is no such word.
    btkZString getWord(int32_t n, const char* separator) const;
    // Words `from` to `to` with the separators between them; `to` -1 (or past the last word)
    // runs to the end. Empty when `from` is not a word.
    btkZString getWords(int32_t from, int32_t to, const char* separator) const;

private:
    std::string text_;
};

QB_API btkZString operator+(const btkZString& a, const btkZString& b);
QB_API btkZString operator+(const btkZString& a, const char* b);
QB_API btkZString operator+(const char* a, const btkZString& b);

class QB_API btkWZString {
public:
    btkWZString() = default;
    // A null text gives an empty string.
    btkWZString(const char16_t* text);
    // UTF-8 text converted to UTF-16.
    explicit btkWZString(const char* text);
    explicit btkWZString(const btkZString& text);

    btkWZString& operator=(const char16_t* text);
    btkWZString& operator=(const char* text);
    btkWZString& operator+=(const btkWZString& text);
    btkWZString& operator+=(const char16_t* text);

    // The text, terminated; valid until the string changes.
    const char16_t* c_str() const { return text_.c_str(); }
    // Length in UTF-16 units, as wslen counts.
    int32_t length() const { return static_cast<int32_t>(text_.size()); }
    bool isEmpty() const { return text_.empty(); }

    // Unit by unit, as wscmp: negative, 0 or positive. Null compares as the empty text.
    int compare(const char16_t* text) const;
    int compare(const btkWZString& text) const { return compare(text.c_str()); }
    bool operator==(const char16_t* text) const { return compare(text) == 0; }
    bool operator==(const btkWZString& text) const { return text_ == text.text_; }
    bool operator<(const btkWZString& text) const { return compare(text) < 0; }

private:
    std::u16string text_;
};

QB_API btkWZString operator+(const btkWZString& a, const btkWZString& b);
