// Shared by the hook tests: calling any hook with value-initialised arguments, and catching the
// reports a hook writes.
#pragma once
#include <stdint.h>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

// The hook's answer as a number: a status or flag as it is, a pointer by its address, 0 for a
// hook without result.
template <typename R>
intptr_t hk_answer_of(R r) {
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<intptr_t>(r);
    } else {
        return static_cast<intptr_t>(r);
    }
}

template <typename R, typename... A>
intptr_t hk_call_zero(R (*f)(A...)) {
    if constexpr (std::is_void_v<R>) {
        f(A{}...);
        return 0;
    } else {
        return hk_answer_of(f(A{}...));
    }
}

template <typename R, typename... A>
intptr_t hk_call_zero(R (*f)(A..., ...)) {
    return hk_answer_of(f(A{}...));
}

// Number of times `needle` occurs in `text`.
inline int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}
