// Small counted objects and an exception catcher for the tests of sequences, lists and keyed
// arrays.
#pragma once
#include <qb/xobject.h>

#include <memory>

namespace qbtest {

// A counted object that knows how many of its kind are alive.
class Probe : public virtual xobject {
public:
    explicit Probe(int id = 0) : id_(id) { ++live_; }
    ~Probe() override { --live_; }
    int id() const { return id_; }
    static int live() { return live_; }

private:
    int id_;
    static inline int live_ = 0;
};

struct ReleaseRaised {
    void operator()(xthrowable* raised) const { xrcrelease(raised); }
};
// A caught exception, holding the reference that travelled with it.
using Raised = std::unique_ptr<xthrowable, ReleaseRaised>;

// Runs `f` and answers the exception it raised (empty when it raised none).
template <class F>
Raised raise_of(F&& f) {
    try {
        f();
    } catch (xthrowable* raised) {
        return Raised(raised);
    }
    return Raised();
}

// The caught exception seen as X (through its type record), or null when it is not an X.
template <class X>
X* as(const Raised& raised) {
    if (!raised)
        return nullptr;
    return static_cast<X*>(raised->dyndowncast(X::getClassRtti()));
}

} // namespace qbtest
