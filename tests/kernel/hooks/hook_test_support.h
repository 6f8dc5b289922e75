// Shared by the hook tests: calling any hook with value-initialised arguments, catching the
// reports a hook writes, and host functions that keep what they receive.
#pragma once
#include <stdint.h>
#include <string>
#include <type_traits>
#include <vector>

#include <qb/registry.h>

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

// A host function of any signature that keeps its arguments, each as a number (a pointer by its
// address), one entry per call, and answers `Answer` (for a pointer result, the address of
// answer_cell[Answer]).
struct host_log {
    std::vector<std::vector<intptr_t>> calls;
};
inline host_log host_seen;
inline int32_t answer_cell[8];

template <typename R, int Answer, typename... A>
R host_record(A... a) {
    host_seen.calls.push_back({hk_answer_of(a)...});
    if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(&answer_cell[Answer]);
    } else if constexpr (!std::is_void_v<R>) {
        return static_cast<R>(Answer);
    }
}

// The recorder for a hook's own signature: host_for<Answer>(&hook).
template <int Answer, typename R, typename... A>
tal_func host_for(R (*)(A...)) {
    return reinterpret_cast<tal_func>(&host_record<R, Answer, A...>);
}

// A number for any address, to pass where a hook takes a record it only forwards.
template <typename T>
T* fake(intptr_t n) {
    return reinterpret_cast<T*>(n * 16);
}
