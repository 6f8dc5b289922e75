// The base library's interface exceptions and their raising functions.
//
// Each raising function builds a new exception object and raises it through xthrow: the thrown
// pointer carries one reference and points to the interface class (KXKernelError*, KXSimple*,
// KXInvalidArg*, KXInvalidState*), so that a catch of that class or of any of its bases
// (KXException*, xthrowable*) takes it. None of them returns.
//
// A catcher takes the exception over like this:
//   catch (xthrowable* thrown) {
//       xrcunihandle<xthrowable> held(thrown);  // a reference of the handle's own
//       xrcunirelease(thrown);                  // gives back the one that travelled
//       ...                                     // held releases the object at the end
//   }
#pragma once
#include <stdint.h>

#include <qb/KObj.h>
#include <qb/KXInvalidArg.h>
#include <qb/KXInvalidState.h>
#include <qb/KXKernelError.h>
#include <qb/KXSimple.h>
#include <qb/export.h>
#include <qb/kimpl.h>
#include <qb/xobject.h>

// Reason codes of KXInvalidArg that the base library itself raises.
#define KX_ARG_NULL 0         // an empty handle or null pointer
#define KX_ARG_OUT_OF_RANGE 1 // a number out of range, a missing or over-long string

// A kernel failure, carrying the kernel status.
class QB_API KXKernelError_i : public KXException_i, public virtual KXKernelError {
public:
    explicit KXKernelError_i(int32_t status) noexcept : status_(status) {}
    ~KXKernelError_i() override;

    int32_t GetErrorCode() override;

    [[noreturn]] static void Throw(int32_t status);

private:
    int32_t status_;
};

// A kernel failure raised through ThrowSimple; a KXKernelError too.
class QB_API KXSimple_i : public KXException_i, public virtual KXSimple {
public:
    explicit KXSimple_i(int32_t status) noexcept : status_(status) {}
    ~KXSimple_i() override;

    int32_t GetErrorCode() override;

    [[noreturn]] static void Throw(int32_t status);

private:
    int32_t status_;
};

// A refused argument: its position, counted from 1, and the reason code.
class QB_API KXInvalidArg_i : public KXException_i, public virtual KXInvalidArg {
public:
    KXInvalidArg_i(int32_t index, int32_t reason) noexcept : index_(index), reason_(reason) {}
    ~KXInvalidArg_i() override;

    int32_t GetArgIndex() override;
    int32_t GetReasonCode() override;

    [[noreturn]] static void Throw(int32_t index, int32_t reason);

private:
    int32_t index_;
    int32_t reason_;
};

// An object whose state forbids the operation; the exception keeps a reference to it.
class QB_API KXInvalidState_i : public KXException_i, public virtual KXInvalidState {
public:
    explicit KXInvalidState_i(xrchandle<KObj> object) : object_(object) {}
    ~KXInvalidState_i() override;

    xrchandle<KObj> GetObject() override;

    [[noreturn]] static void Throw(xrchandle<KObj> object);

private:
    xrchandle<KObj> object_;
};

[[noreturn]] QB_API void ThrowKernelError(int32_t status);
[[noreturn]] QB_API void ThrowSimple(int32_t status);
[[noreturn]] QB_API void ThrowInvalidArg(int32_t index, int32_t reason);
[[noreturn]] QB_API void ThrowInvalidState(xrchandle<KObj> object);
