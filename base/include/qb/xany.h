// Text and tagged values of the object system.
//
// xstring: narrow (UTF-8) text shared between copies, with a null string distinct from the
// empty one. xany: a tagged value (unset, null, integer, boolean, real, string, object) with the
// reserved values through which a value says "null" or "uninitialised" in band: the smallest
// 32-bit integer, the bytes 0x80 and 0x81, and the reals 1e126 and 9e125.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include <qb/xobject.h>

class QB_API xstring {
public:
    // The null string.
    xstring() noexcept = default;
    // A copy of `text`; a null pointer gives the null string.
    xstring(const char* text);
    xstring(const char* text, size_t length);
    xstring(const std::string& text);

    // The base library's null string.
    static const xstring& null();

    bool isNull() const noexcept { return !text_; }
    // The text; "" for the null string, never null.
    const char* c_str() const noexcept { return text_ ? text_->c_str() : ""; }
    size_t length() const noexcept { return text_ ? text_->size() : 0; }
    bool isEmpty() const noexcept { return length() == 0; }

    // Equal when both are null, or neither is and the texts are equal.
    friend QB_API bool operator==(const xstring& a, const xstring& b) noexcept;
    friend bool operator!=(const xstring& a, const xstring& b) noexcept { return !(a == b); }

private:
    std::shared_ptr<const std::string> text_;
};

class QB_API xany {
public:
    enum Kind : int32_t {
        XANY_UNSET = 0,
        XANY_NULL = 1,
        XANY_INT = 2,
        XANY_BOOL = 3,
        XANY_REAL = 4,
        XANY_STRING = 5,
        XANY_INT2 = 6, // a second integer kind, kept apart from XANY_INT
        XANY_OBJECT = 7,
    };

    static constexpr int32_t kIntNull = INT32_MIN;
    static constexpr unsigned char kBoolNull = 0x80;
    static constexpr unsigned char kBoolUnset = 0x81;
    static constexpr double kRealNull = 1e126;
    static constexpr double kRealUnset = 9e125;

    xany() noexcept; // unset
    xany(const xany& other);
    xany(xany&& other) noexcept;
    ~xany();
    xany& operator=(const xany& other);
    xany& operator=(xany&& other) noexcept;

    // Each constructor starts unset and assigns through the matching assignment below.
    explicit xany(int32_t value);
    explicit xany(unsigned char value);
    explicit xany(double value);
    explicit xany(const xstring& value);
    explicit xany(xobject* object);

    // Every assignment first gives up what the value held (the reference on an object).
    // INT32_MIN makes the value null.
    xany& operator=(int32_t value);
    // 0x80 makes the value null, 0x81 leaves it unset; any other byte is a boolean.
    xany& operator=(unsigned char value);
    // 1e126 makes the value null, 9e125 leaves it unset.
    xany& operator=(double value);
    // The null string makes the value null.
    xany& operator=(const xstring& value);
    // Holds the object with a reference of its own; null gives the value of the null object
    // (kind XANY_OBJECT holding null).
    xany& operator=(xobject* object);

    // A value of the second integer kind, stored as given (no value of it is reserved).
    static xany fromInt2(int32_t value);
    static xany null();

    Kind getKind() const noexcept { return kind_; }
    bool isUnset() const noexcept { return kind_ == XANY_UNSET; }
    bool isNull() const noexcept { return kind_ == XANY_NULL; }

    // The held value; a value of another kind answers 0, 0.0, the null string or null. getInt
    // answers the integer of either integer kind.
    int32_t getInt() const noexcept;
    unsigned char getBool() const noexcept;
    double getReal() const noexcept;
    xstring getString() const;
    xobject* getObject() const noexcept;

private:
    void clear() noexcept;

    Kind kind_;
    union {
        int32_t i_;
        unsigned char b_;
        double r_;
        xobject* o_;
    };
    xstring s_;
};
