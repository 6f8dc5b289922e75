// What an interface call threw: the exception's kind with its status, or its argument index and
// reason code. The exception object is released before the answer is given.
#pragma once
#include <stdint.h>

#include <qb/kexceptions.h>

#include <functional>
#include <ostream>

namespace qb_test {

struct kx_thrown {
    enum kind_t { NOTHING, KERNEL_ERROR, INVALID_ARG, OTHER };
    kind_t kind = NOTHING;
    int32_t code = 0;  // the status of a kernel error, the reason code of an invalid argument
    int32_t index = 0; // the argument position of an invalid argument

    bool operator==(const kx_thrown&) const = default;

    static kx_thrown kernel_error(int32_t status) { return {KERNEL_ERROR, status, 0}; }
    static kx_thrown invalid_arg(int32_t index, int32_t reason) {
        return {INVALID_ARG, reason, index};
    }
};

inline std::ostream& operator<<(std::ostream& out, const kx_thrown& t) {
    switch (t.kind) {
    case kx_thrown::NOTHING:
        return out << "nothing thrown";
    case kx_thrown::KERNEL_ERROR:
        return out << "kernel error " << t.code;
    case kx_thrown::INVALID_ARG:
        return out << "invalid argument " << t.index << " code " << t.code;
    case kx_thrown::OTHER:
        break;
    }
    return out << "another exception";
}

inline kx_thrown thrown_by(const std::function<void()>& call) {
    try {
        call();
    } catch (KXKernelError* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        return kx_thrown::kernel_error(e->GetErrorCode());
    } catch (KXInvalidArg* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        return kx_thrown::invalid_arg(e->GetArgIndex(), e->GetReasonCode());
    } catch (xthrowable* e) {
        xrcunihandle<xthrowable> held(e);
        xrcunirelease(e);
        return {kx_thrown::OTHER, 0, 0};
    } catch (...) {
        return {kx_thrown::OTHER, 0, 0};
    }
    return {};
}

} // namespace qb_test
