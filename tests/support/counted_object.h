// Small counted objects for the object-system tests: each records its own destruction and its
// onDelete call in a log that the test owns, so a test sees exactly when the last release
// destroyed it.
#pragma once
#include <qb/xobject.h>

namespace qbtest {

struct life_log {
    int on_delete = 0;
    int destroyed = 0;
};

// An interface-like class: the root as a virtual base, so that the handles must convert the
// class pointer to the root pointer.
class Counted : public virtual xobject {
public:
    explicit Counted(life_log* log) : log_(log) {}
    ~Counted() override { ++log_->destroyed; }
    void onDelete() override { ++log_->on_delete; }
    life_log* log() const { return log_; }

private:
    life_log* log_;
};

// An object whose owner keeps it (a client's callback on the stack): never destroyed by a
// release, never counted by xrcunihandle.
class Pinned : public Counted {
public:
    using Counted::Counted;
    unsigned char isDeletable() override { return 0; }
};

} // namespace qbtest
