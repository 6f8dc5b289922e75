// One journaled call: the body of every operation of a journal proxy.
//
//   1. open the call's record (its name, the object it runs on);
//   2. one adaptor per argument, in argument order (kkJournalArg.h);
//   3. when there are arguments: In(), then each argument's journal form, in order;
//   4. the object the call runs on, unwrapped (UnwrapThis);
//   5. each adaptor asked for what the implementation receives;
//   6. the implementation's operation, through the member pointer (a virtual call);
//   7. the result converted (Wrap for handles of converted types, else PassThrough) and, for an
//      operation with a result, Return() and the result's text;
//   8. the adaptors destroyed, last argument first, and the record closed (written).
// An interface exception leaving the call is written after Exception() and thrown on; any other
// exception passes unwritten. Wrapping and unwrapping happen whether or not the journal is
// recording at the moment: only the record's writing depends on it.
//
// A proxy's operation is one line (the generator writes them from the tables):
//   bool Apply(xrchandle<KFace> face) override {
//       return kkJournaledCall<KCFaceAction>(this, "Apply", &KCFaceAction::Apply, face);
//   }
#pragma once
#include <type_traits>

#include <journal/kkClientProxy.h>
#include <journal/kkHandles.h>
#include <journal/kkJournalArg.h>
#include <journal/kkJournalWriters.h>
#include <journal/kkUnwrap.h>
#include <journal/kkWrap.h>

#include <qb/KXException.h>
#include <qb/kjournal.h>

namespace kkjournal_detail {

template <class P>
inline constexpr bool is_handle = false;
template <class X>
inline constexpr bool is_handle<xrchandle<X>> = true;

// The adaptors of one call: the first argument's is built first and destroyed last.
template <class... P>
struct arg_list {
    explicit arg_list() = default;
    void write(kkJournal&) const {}
    template <class T, class Op, class... Got>
    decltype(auto) call(T* target, Op op, Got&&... got) const {
        return (target->*op)(std::forward<Got>(got)...);
    }
};

template <class P, class... Rest>
struct arg_list<P, Rest...> {
    explicit arg_list(P value, Rest... rest) : head(value), tail(rest...) {}

    // Each writer takes a copy of the adaptor, which it destroys.
    void write(kkJournal& record) const {
        if constexpr (is_handle<P>)
            JournalWriteArg(record, JournalArg<P>(head));
        else
            JournalWriteValue(record, JournalArg<P>(head));
        tail.write(record);
    }

    // The implementation's operation with every adaptor's value, in argument order.
    template <class T, class Op, class... Got>
    decltype(auto) call(T* target, Op op, Got&&... got) const {
        return tail.call(target, op, std::forward<Got>(got)..., head.Get());
    }

    JournalArg<P> head;
    arg_list<Rest...> tail;
};

// A result in the form the caller of the proxy receives.
template <class R>
R convert_result(R result) {
    if constexpr (is_handle<R>) {
        using X = typename std::remove_reference_t<decltype(*result.GetPtr())>;
        if constexpr (kkConvertedType<X>)
            return Wrap<X>(result);
        else
            return PassThrough<R>(result);
    } else {
        return PassThrough<R>(result);
    }
}

// The result's text after Return().
template <class R>
void write_result(kkJournal& record, const R& result) {
    record.Return();
    if constexpr (is_handle<R>)
        JournalWriteHandle(record, R(result));
    else if constexpr (std::is_same_v<R, bool>)
        record << static_cast<unsigned char>(result ? 1 : 0);
    else
        record << result;
}

} // namespace kkjournal_detail

template <class T, class R, class... P>
R kkJournaledCall(std::type_identity_t<T>* self, const char* method, R (T::*op)(P...),
                  std::type_identity_t<P>... args) {
    kkJournal record(method, static_cast<xobject*>(self));
    try {
        kkjournal_detail::arg_list<P...> adaptors(args...);
        if constexpr (sizeof...(P) > 0) {
            record.In();
            adaptors.write(record);
        }
        // Held for the length of the call, so that the object outlives its own operation.
        xrchandle<T> target = UnwrapThis<T>(xrchandle<T>(self));
        if constexpr (std::is_void_v<R>) {
            adaptors.call(target.GetPtr(), op);
        } else {
            R result = kkjournal_detail::convert_result<R>(adaptors.call(target.GetPtr(), op));
            kkjournal_detail::write_result(record, result);
            return result;
        }
    } catch (KXException* thrown) {
        record.Exception();
        JournalException(record, xrchandle<KXException>(thrown));
        throw;
    }
}
