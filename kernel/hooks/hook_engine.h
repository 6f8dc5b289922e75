// The hook mechanism, written once. A hook row of hook_table.def becomes one function whose body
// is hk_engine<signature>::run over a per-hook cache; the row chooses the form (how and when the
// key is looked up), the default (what an unbound hook answers) and the call (how a bound
// function receives the arguments). Anything that does not fit the row's signature fails to
// compile.
#pragma once
#include <stdint.h>
#include <type_traits>

#include <qb/registry.h>
#include <qb/report.h>

namespace hooks {

// Per hook body, process lifetime: never reset, so a later binding is never seen.
struct hk_cache {
    int looked_up;
    tal_func entry; // the bound function, null when nothing was bound at look-up
};

// Forms. Each carries the hook's own name, which the reporting form reports under.

// Look-up-once: the flag is set before the registry is asked.
struct hk_once {
    const char* self;
};
// Reporting: the flag is set after the registry is asked; an unbound call reports "unbound
// function" under the hook's own name, then answers the default.
struct hk_report {
    const char* self;
};
// The reporting order of steps without the report.
struct hk_quiet {
    const char* self;
};
// Default-installing: with nothing bound the library's own function becomes the cached entry,
// so every call goes through the cache.
struct hk_install {
    const char* self;
};
// Unchecked: the registry's answer is cached without asking whether the key is bound, so an
// unbound key caches the registry's default entry and calls it.
struct hk_unchecked {
    const char* self;
};

inline tal_func hk_bound_entry(const char* key) {
    return tal_is_bound(key) ? tal_call(key) : nullptr;
}

inline tal_func hk_lookup(hk_cache& c, const char* key, hk_once) {
    if (!c.looked_up) {
        c.looked_up = 1;
        c.entry = hk_bound_entry(key);
    }
    return c.entry;
}

inline tal_func hk_lookup_after(hk_cache& c, const char* key) {
    if (!c.looked_up) {
        c.entry = hk_bound_entry(key);
        c.looked_up = 1;
    }
    return c.entry;
}
inline tal_func hk_lookup(hk_cache& c, const char* key, hk_report) {
    return hk_lookup_after(c, key);
}
inline tal_func hk_lookup(hk_cache& c, const char* key, hk_quiet) {
    return hk_lookup_after(c, key);
}

inline tal_func hk_lookup(hk_cache& c, const char* key, hk_unchecked) {
    if (!c.looked_up) {
        c.looked_up = 1;
        c.entry = tal_call(key);
    }
    return c.entry;
}

inline void hk_unbound(hk_once) {}
inline void hk_unbound(hk_quiet) {}
inline void hk_unbound(hk_unchecked) {}
inline void hk_unbound(hk_report form) {
    dbg_print_info(form.self, "unbound function");
}

// Defaults.

// A constant answer.
template <typename T>
struct hk_value {
    T v;
};
// Written out so that compilers without deduction for aggregates (clang 14) take hk_value{0}.
template <typename T>
hk_value(T) -> hk_value<T>;
// No answer (hooks without result).
struct hk_nothing {};
// The caller's own argument number N (0-based) comes back.
template <int N>
struct hk_arg {};

// Calls. A bound function receives the hook's own arguments unchanged and its result comes back.
struct hk_pass {};
// The bound function receives the hook's own arguments; its result is dropped and `v` answered.
template <typename T>
struct hk_then {
    T v;
};
template <typename T>
hk_then(T) -> hk_then<T>;
// Otherwise the row names an adapter: R adapter(tal_func bound, A... args), which calls the bound
// function with what it expects and makes the hook's answer.

// Call wrappers for hooks that decide some calls themselves. A screen is
// `int screen(R* answer, A... args)`: non-zero when it has answered (in *answer) for these
// arguments; a condition is `int when(A... args)`. `call` is how the bound function is then
// called (hk_pass{}, hk_then{v} or an adapter).

// The screen runs before the look-up: a call it answers never touches the registry.
template <typename S, typename B>
struct hk_screen_first {
    S screen;
    B call;
};
template <typename S, typename B>
hk_screen_first(S, B) -> hk_screen_first<S, B>;

// The look-up happens first, then the screen; what it does not answer goes to the bound function
// or the default.
template <typename S, typename B>
struct hk_screen_after_lookup {
    S screen;
    B call;
};
template <typename S, typename B>
hk_screen_after_lookup(S, B) -> hk_screen_after_lookup<S, B>;

// The bound function is used only for the calls whose arguments meet the condition; the others
// take the default, as if nothing were bound.
template <typename W, typename B>
struct hk_bound_when {
    W when;
    B call;
};
template <typename W, typename B>
hk_bound_when(W, B) -> hk_bound_when<W, B>;

template <int N, typename First, typename... Rest>
auto hk_nth(First first, Rest... rest) {
    if constexpr (N == 0) {
        return first;
    } else {
        return hk_nth<N - 1>(rest...);
    }
}

template <typename Sig>
struct hk_engine;

template <typename R, typename... A>
struct hk_engine<R(A...)> {
    using fn = R (*)(A...);
    using adapter = R (*)(tal_func, A...);

    template <typename T>
    static R apply_default(hk_value<T> d, A...) {
        return static_cast<R>(d.v);
    }
    static R apply_default(hk_nothing, A...) {
        static_assert(std::is_void_v<R>, "only a hook without result has no default answer");
    }
    template <int N>
    static R apply_default(hk_arg<N>, A... a) {
        return static_cast<R>(hk_nth<N>(a...));
    }
    // A default that runs code must have exactly the hook's signature.
    static R apply_default(fn d, A... a) { return d(a...); }

    // The registry's default entry, which a hook that does not ask whether its key is bound
    // caches when nothing is, takes no arguments: it is called as what it is, and its answer
    // becomes the hook's result.
    static R call_registry_default() {
        const intptr_t answer = tal_call_default_func();
        if constexpr (std::is_void_v<R>) {
            (void)answer;
        } else if constexpr (std::is_pointer_v<R>) {
            return reinterpret_cast<R>(answer);
        } else {
            return static_cast<R>(answer);
        }
    }

    static R call_bound(hk_pass, tal_func e, A... a) {
        if (e == tal_call_get_default())
            return call_registry_default();
        return reinterpret_cast<fn>(e)(a...);
    }
    template <typename T>
    static R call_bound(hk_then<T> t, tal_func e, A... a) {
        if (e == tal_call_get_default())
            call_registry_default();
        else
            reinterpret_cast<fn>(e)(a...);
        if constexpr (!std::is_void_v<R>) {
            return static_cast<R>(t.v);
        }
    }
    static R call_bound(adapter ad, tal_func e, A... a) { return ad(e, a...); }

    template <typename Form, typename D, typename B>
    static R run(hk_cache& c, const char* key, Form form, D dflt, B bound, A... a) {
        if (tal_func e = hk_lookup(c, key, form)) {
            return call_bound(bound, e, a...);
        }
        hk_unbound(form);
        return apply_default(dflt, a...);
    }

    using screen = int (*)(R*, A...);
    using condition = int (*)(A...);

    template <typename Form, typename D, typename B>
    static R run(hk_cache& c, const char* key, Form form, D dflt, hk_screen_first<screen, B> s,
                 A... a) {
        R answer{};
        if (s.screen(&answer, a...)) {
            return answer;
        }
        return run(c, key, form, dflt, s.call, a...);
    }

    template <typename Form, typename D, typename B>
    static R run(hk_cache& c, const char* key, Form form, D dflt,
                 hk_screen_after_lookup<screen, B> s, A... a) {
        tal_func e = hk_lookup(c, key, form);
        R answer{};
        if (s.screen(&answer, a...)) {
            return answer;
        }
        if (e) {
            return call_bound(s.call, e, a...);
        }
        hk_unbound(form);
        return apply_default(dflt, a...);
    }

    template <typename Form, typename D, typename B>
    static R run(hk_cache& c, const char* key, Form form, D dflt, hk_bound_when<condition, B> w,
                 A... a) {
        tal_func e = hk_lookup(c, key, form);
        if (e && w.when(a...)) {
            return call_bound(w.call, e, a...);
        }
        if (!e) {
            hk_unbound(form);
        }
        return apply_default(dflt, a...);
    }

    // Default-installing: the library's own function is the cached entry when nothing is bound.
    template <typename B>
    static R run(hk_cache& c, const char* key, hk_install, fn own, B bound, A... a) {
        if (!c.looked_up) {
            c.looked_up = 1;
            c.entry = tal_is_bound(key) ? tal_call(key) : reinterpret_cast<tal_func>(own);
        }
        return call_bound(bound, c.entry, a...);
    }
};

} // namespace hooks
