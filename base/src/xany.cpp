// Shared text and tagged values of the object system.
#include <qb/xany.h>

#include <cstring>
#include <utility>

// ---- xstring ----

xstring::xstring(const char* text) {
    if (text != nullptr)
        text_ = std::make_shared<const std::string>(text);
}

xstring::xstring(const char* text, size_t length) {
    if (text != nullptr)
        text_ = std::make_shared<const std::string>(text, length);
}

xstring::xstring(const std::string& text) : text_(std::make_shared<const std::string>(text)) {}

const xstring& xstring::null() {
    static const xstring none;
    return none;
}

bool operator==(const xstring& a, const xstring& b) noexcept {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.text_ == b.text_ || *a.text_ == *b.text_;
}

// ---- xany ----

xany::xany() noexcept : kind_(XANY_UNSET), r_(0.0) {}

xany::xany(const xany& other) : xany() {
    *this = other;
}

xany::xany(xany&& other) noexcept : xany() {
    *this = std::move(other);
}

xany::~xany() {
    clear();
}

xany& xany::operator=(const xany& other) {
    if (this == &other)
        return *this;
    // Read only the member that the other value holds, then attach the new object before
    // giving up the old one: both may be the same object, held by nothing else.
    int32_t integer = 0;
    unsigned char byte = 0;
    double real = 0.0;
    xobject* object = nullptr;
    switch (other.kind_) {
    case XANY_INT:
    case XANY_INT2:
        integer = other.i_;
        break;
    case XANY_BOOL:
        byte = other.b_;
        break;
    case XANY_REAL:
        real = other.r_;
        break;
    case XANY_OBJECT:
        object = other.o_;
        break;
    case XANY_STRING:
    case XANY_UNSET:
    case XANY_NULL:
        break;
    }
    xrcattach(object);
    xstring text = other.s_;
    Kind kind = other.kind_;
    clear();
    kind_ = kind;
    switch (kind) {
    case XANY_INT:
    case XANY_INT2:
        i_ = integer;
        break;
    case XANY_BOOL:
        b_ = byte;
        break;
    case XANY_REAL:
        r_ = real;
        break;
    case XANY_OBJECT:
        o_ = object;
        break;
    case XANY_STRING:
        s_ = std::move(text);
        break;
    case XANY_UNSET:
    case XANY_NULL:
        break;
    }
    return *this;
}

xany& xany::operator=(xany&& other) noexcept {
    if (this == &other)
        return *this;
    clear();
    kind_ = other.kind_;
    switch (kind_) {
    case XANY_INT:
    case XANY_INT2:
        i_ = other.i_;
        break;
    case XANY_BOOL:
        b_ = other.b_;
        break;
    case XANY_REAL:
        r_ = other.r_;
        break;
    case XANY_OBJECT:
        o_ = other.o_; // the reference moves with the pointer
        break;
    case XANY_STRING:
        s_ = std::move(other.s_);
        break;
    case XANY_UNSET:
    case XANY_NULL:
        break;
    }
    other.kind_ = XANY_UNSET;
    other.r_ = 0.0;
    other.s_ = xstring();
    return *this;
}

xany::xany(int32_t value) : xany() {
    *this = value;
}

xany::xany(unsigned char value) : xany() {
    *this = value;
}

xany::xany(double value) : xany() {
    *this = value;
}

xany::xany(const xstring& value) : xany() {
    *this = value;
}

xany::xany(xobject* object) : xany() {
    *this = object;
}

xany& xany::operator=(int32_t value) {
    clear();
    if (value == kIntNull) {
        kind_ = XANY_NULL;
    } else {
        kind_ = XANY_INT;
        i_ = value;
    }
    return *this;
}

xany& xany::operator=(unsigned char value) {
    clear();
    if (value == kBoolNull) {
        kind_ = XANY_NULL;
    } else if (value != kBoolUnset) {
        kind_ = XANY_BOOL;
        b_ = value;
    }
    return *this;
}

xany& xany::operator=(double value) {
    clear();
    if (value == kRealNull) {
        kind_ = XANY_NULL;
    } else if (value != kRealUnset) {
        kind_ = XANY_REAL;
        r_ = value;
    }
    return *this;
}

xany& xany::operator=(const xstring& value) {
    // `value` may be this value's own text; take the copy before clearing.
    xstring text = value;
    clear();
    if (text.isNull()) {
        kind_ = XANY_NULL;
    } else {
        kind_ = XANY_STRING;
        s_ = std::move(text);
    }
    return *this;
}

xany& xany::operator=(xobject* object) {
    xrcattach(object); // before the release: it may be the object held now
    clear();
    kind_ = XANY_OBJECT;
    o_ = object;
    return *this;
}

xany xany::fromInt2(int32_t value) {
    xany result;
    result.kind_ = XANY_INT2;
    result.i_ = value;
    return result;
}

xany xany::null() {
    xany result;
    result.kind_ = XANY_NULL;
    return result;
}

int32_t xany::getInt() const noexcept {
    return kind_ == XANY_INT || kind_ == XANY_INT2 ? i_ : 0;
}

unsigned char xany::getBool() const noexcept {
    return kind_ == XANY_BOOL ? b_ : 0;
}

double xany::getReal() const noexcept {
    return kind_ == XANY_REAL ? r_ : 0.0;
}

xstring xany::getString() const {
    return kind_ == XANY_STRING ? s_ : xstring();
}

xobject* xany::getObject() const noexcept {
    return kind_ == XANY_OBJECT ? o_ : nullptr;
}

void xany::clear() noexcept {
    // Leave the value unset before the release: destroying the object may read this value.
    xobject* object = kind_ == XANY_OBJECT ? o_ : nullptr;
    kind_ = XANY_UNSET;
    r_ = 0.0;
    s_ = xstring();
    xrcrelease(object);
}
