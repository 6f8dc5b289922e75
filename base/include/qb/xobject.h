// The object system's root and its reference-counted handles.
//
// Every interface object, value object, list and exception derives (as a rule virtually) from
// xobject, whose root part carries the reference count. A new object holds no reference: the
// first handle that takes it holds the only one, and the release of the last reference destroys
// the object through its virtual destructor. Counts change atomically.
#pragma once
#include <stdint.h>

#include <atomic>

#include <qb/export.h>

class xrtti;
class xrttiobject;
class xany;

class QB_API xobject {
public:
    xobject() noexcept : count_(0) {}
    // A copy is a new object: it starts with no reference, whatever the source's count.
    xobject(const xobject&) noexcept : count_(0) {}
    // Assignment copies the root's data (it has none besides the count) and keeps the count.
    xobject& operator=(const xobject&) noexcept { return *this; }
    virtual ~xobject();

    // This object seen as the class that `requested` describes, or null. The root answers
    // itself for the root record and null for any other.
    virtual void* dyndowncast(const xrttiobject* requested);
    virtual void* dyndowncast_i(const xrttiobject* requested);
    // The type record of this object's class; the root's is cipGetRtti_object().
    virtual xrttiobject* giveRtti();
    // Whether the release of the last reference may destroy the object. An object that its
    // owner keeps elsewhere (a client's callback object on the stack) answers 0; such an object
    // is not counted by xrcunihandle either.
    virtual unsigned char isDeletable();
    // Called once, just before the last release destroys the object.
    virtual void onDelete();
    virtual void xattach();
    virtual void xrelease();
    // Destroys the object (its last reference is gone).
    virtual void xfree();

    // Non-zero when the object's class is exactly the class of `record`.
    unsigned char isSameAs(const xrttiobject* record);
    // Non-zero when the object's class is the class of `record` or derives from it.
    unsigned char isKindOf(const xrttiobject* record);
    // Non-zero when handles count references to this object (isDeletable()).
    unsigned char isRefCountable();
    // The object's type record (giveRtti), and its registered name ("KItem::Face"; "" for a
    // record without a name).
    xrttiobject* getRtti();
    const char* getCipTypeName();
    // The value of the attribute `name` of the object's type record (searched through its
    // parents); throws cipXTypeMismatch, naming the object's type and carrying the object, when
    // the type has no such attribute.
    xany getAttribute(const char* name);

    // The object itself; null for null. Exists so that callers holding a root pointer can
    // write the same cast as for any class.
    static xobject* cast(xobject* object) { return object; }

    // The current number of references (for tests and diagnostics).
    int32_t refCount() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> count_;
};

// Root of every exception object. Exceptions are counted objects; they travel as a C++ throw of
// a pointer to the raised class that carries one reference (see xthrow).
class QB_API xthrowable : public virtual xobject {
public:
    xthrowable() = default;
    xthrowable(const xthrowable&) = default;
    xthrowable& operator=(const xthrowable&) = default;
    ~xthrowable() override;

    // Throws this object as a pointer to its most derived exception class, so that a catch of
    // any class it derives from (`catch (KXKernelError*)`, `catch (xthrowable*)`) takes it.
    // The reference that travels with the throw must be attached by the caller.
    [[noreturn]] virtual void _Raise();
};

// Reference counting; every one of them ignores null.
QB_API void xrcattach(xobject* object);
QB_API void xrcrelease(xobject* object);
// The counting used by xrcunihandle: attach is called for every object, counted or not, before
// the object is asked whether it is counted; release only for objects that answered yes. An
// object that is not counted is left untouched by both, so its count stays as it was.
QB_API void xrcuniattach(xobject* object);
QB_API void xrcunirelease(xobject* object);

// The handle of every interface object, value object, list and sequence: one pointer to the T
// part of the object, owning one reference when not empty.
template <class T>
class xrchandle {
public:
    xrchandle() noexcept : p_(nullptr) {}
    xrchandle(T* object) : p_(object) { attach(object); }
    xrchandle(const xrchandle& other) : p_(other.p_) { attach(p_); }
    template <class U>
    xrchandle(const xrchandle<U>& other) : p_(other.GetPtr()) {
        attach(p_);
    }
    ~xrchandle() {
        T* old = p_;
        p_ = nullptr;
        release(old);
    }

    xrchandle& operator=(const xrchandle& other) {
        SetObject(other.p_);
        return *this;
    }
    xrchandle& operator=(T* object) {
        SetObject(object);
        return *this;
    }
    xrchandle& AssignFrom(const xrchandle& other) { return *this = other; }

    // Holds `object`: the new object is attached before the former one is released, so that
    // assigning the object already held never lets its count reach zero in between.
    void SetObject(T* object) {
        attach(object);
        T* old = p_;
        p_ = object;
        release(old);
    }

    static xrchandle InitNull() { return xrchandle(); }

    T* operator->() const noexcept { return p_; }
    T* GetPtr() const noexcept { return p_; }
    bool IsNull() const noexcept { return p_ == nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    static void attach(T* object) {
        if (object != nullptr)
            xrcattach(static_cast<xobject*>(object));
    }
    static void release(T* object) {
        if (object != nullptr)
            xrcrelease(static_cast<xobject*>(object));
    }

    T* p_;
};

template <class T, class U>
bool operator==(const xrchandle<T>& a, const xrchandle<U>& b) noexcept {
    return static_cast<const void*>(a.GetPtr()) == static_cast<const void*>(b.GetPtr()) ||
           (a.GetPtr() != nullptr && b.GetPtr() != nullptr &&
            static_cast<xobject*>(a.GetPtr()) == static_cast<xobject*>(b.GetPtr()));
}

// A handle for objects that may or may not take part in counting (client callback objects,
// exceptions on their way to xthrow, objects handed through the journal). It asks the object
// once, when it attaches it, whether it is counted, and releases it later only if it was.
template <class T>
class xrcunihandle {
public:
    xrcunihandle() noexcept : p_(nullptr), counted_(0) {}
    xrcunihandle(T* object) : p_(nullptr), counted_(0) { Attach(object); }
    template <class U>
    explicit xrcunihandle(const xrchandle<U>& handle) : p_(nullptr), counted_(0) {
        Attach(handle.GetPtr());
    }
    xrcunihandle(const xrcunihandle& other) : p_(nullptr), counted_(0) { Attach(other.p_); }
    ~xrcunihandle() { Release(); }

    xrcunihandle& operator=(const xrcunihandle& other) {
        Assign(other.p_);
        return *this;
    }
    xrcunihandle& operator=(T* object) {
        Assign(object);
        return *this;
    }

    // Releases the object held, then takes `object`.
    void Assign(T* object) {
        if (object != nullptr && object == p_)
            return; // keeping the object it holds; releasing first could destroy it
        Release();
        Attach(object);
    }

    // Stores `object`; a non-null object is attached and asked whether it is counted.
    void Attach(T* object) {
        p_ = object;
        if (object != nullptr) {
            xobject* root = static_cast<xobject*>(object);
            xrcuniattach(root);
            counted_ = root->isRefCountable() != 0 ? 1 : 0;
        }
    }

    // Gives up the object: released only when it was counted.
    void Release() {
        T* old = p_;
        unsigned char counted = counted_;
        p_ = nullptr;
        counted_ = 0;
        if (old != nullptr && counted != 0)
            xrcunirelease(static_cast<xobject*>(old));
    }

    T* operator->() const noexcept { return p_; }
    T* GetPtr() const noexcept { return p_; }
    bool IsNull() const noexcept { return p_ == nullptr; }
    bool IsCounted() const noexcept { return counted_ != 0; }

private:
    T* p_;
    unsigned char counted_;
};

// The journal's helpers for building a root handle from an object or another handle.
inline xrcunihandle<xobject> xrcunihandle_from_xobject(xobject* object) {
    return xrcunihandle<xobject>(object);
}
template <class T>
xrcunihandle<xobject> xrcunihandle_from_handle(const xrchandle<T>& handle) {
    return xrcunihandle<xobject>(handle.IsNull() ? nullptr
                                                 : static_cast<xobject*>(handle.GetPtr()));
}

// Raises the exception held (through its _Raise): the thrown pointer carries one reference of its
// own, which the catcher takes over. An empty handle is a programming error and stops the
// program through `crash`.
[[noreturn]] QB_API void xthrow(const xrcunihandle<xthrowable>& exception);
