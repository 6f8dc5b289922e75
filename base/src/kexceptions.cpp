// The base library's interface exceptions and their raising functions.
#include <qb/kexceptions.h>

namespace {

// Hands a new exception object to xthrow. The handle holds the object while xthrow attaches the
// reference that travels with the throw; the handle's own is given back as the throw leaves.
template <class E>
[[noreturn]] void raise_new(E* exception) {
    xrcunihandle<xthrowable> held(static_cast<xthrowable*>(exception));
    xthrow(held);
}

} // namespace

KXKernelError_i::~KXKernelError_i() = default;

int32_t KXKernelError_i::GetErrorCode() {
    return status_;
}

void KXKernelError_i::Throw(int32_t status) {
    raise_new(new KXKernelError_i(status));
}

KXSimple_i::~KXSimple_i() = default;

int32_t KXSimple_i::GetErrorCode() {
    return status_;
}

void KXSimple_i::Throw(int32_t status) {
    raise_new(new KXSimple_i(status));
}

KXInvalidArg_i::~KXInvalidArg_i() = default;

int32_t KXInvalidArg_i::GetArgIndex() {
    return index_;
}

int32_t KXInvalidArg_i::GetReasonCode() {
    return reason_;
}

void KXInvalidArg_i::Throw(int32_t index, int32_t reason) {
    raise_new(new KXInvalidArg_i(index, reason));
}

KXInvalidState_i::~KXInvalidState_i() = default;

xrchandle<KObj> KXInvalidState_i::GetObject() {
    return object_;
}

void KXInvalidState_i::Throw(xrchandle<KObj> object) {
    raise_new(new KXInvalidState_i(object));
}

void ThrowKernelError(int32_t status) {
    KXKernelError_i::Throw(status);
}

void ThrowSimple(int32_t status) {
    KXSimple_i::Throw(status);
}

void ThrowInvalidArg(int32_t index, int32_t reason) {
    KXInvalidArg_i::Throw(index, reason);
}

void ThrowInvalidState(xrchandle<KObj> object) {
    KXInvalidState_i::Throw(object);
}
