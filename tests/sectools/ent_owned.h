// Test helpers: section entities owned by the test (released with their owner) and points set
// in one line.
#pragma once
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <memory>

namespace ent_test {

inline constexpr double kPi = 3.14159265358979323846;

struct ent_deleter {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_deleter>;

// A new entity of `code`, owned by `owner`, seen as its record type.
template <class R>
R* make(int32_t code, ent_ptr& owner) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK);
    owner.reset(e);
    return reinterpret_cast<R*>(e);
}

inline void set3(double* v, double x, double y, double z) {
    v[0] = x, v[1] = y, v[2] = z;
}

} // namespace ent_test
