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

// A line from (x0, y0) to (x1, y1) in the plane z = 0.
inline ent_ptr xy_line(double x0, double y0, double x1, double y1) {
    ent_ptr o;
    auto* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, x0, y0, 0);
    set3(l->end2, x1, y1, 0);
    l->flip = 1;
    return o;
}

// A full circle in the plane z = 0: its parameter t is the angle 2 pi t from the direction +x.
inline ent_ptr xy_circle(double x, double y, double r) {
    ent_ptr o;
    auto* c = make<sec_circle>(SEC_ENT_CIRCLE, o);
    set3(c->center, x, y, 0);
    c->radius = r;
    c->flip = 1;
    return o;
}

// The full ellipse x^2/a^2 + y^2/b^2 = 1 about the origin in the plane z = 0, from (a, 0).
inline ent_ptr xy_ellipse(double a, double b) {
    ent_ptr o;
    auto* c = make<sec_conic>(SEC_ENT_FULL_ELLIPSE, o);
    c->t0 = 0, c->t1 = 2 * kPi, c->c1 = a, c->c2 = b;
    for (int i = 0; i < 4; ++i)
        set3(c->local_sys[i], i == 0, i == 1, i == 2);
    set3(c->end1, a, 0, 0);
    set3(c->end2, a, 0, 0);
    c->flip = 1;
    return o;
}

inline void expect_xyz(const double* v, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

} // namespace ent_test
