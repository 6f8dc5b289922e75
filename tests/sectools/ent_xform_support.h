// Shared helpers of the transform, trim and conic tests: owned entities, vectors and frames
// built from their axes.
#pragma once
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <qb/vec.h>
#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace xform_test {

constexpr double kPi = 3.14159265358979323846;

struct ent_deleter {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_deleter>;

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

// A frame from the images of the three axes and the origin.
struct frame43 {
    double m[4][3];
    frame43(const double* x, const double* y, const double* z, const double* o) {
        put_vectors(m, x, y, z, o);
    }
};

inline frame43 rot_z(double angle, double ox = 0, double oy = 0, double oz = 0, double s = 1) {
    const double c = std::cos(angle) * s, n = std::sin(angle) * s;
    const double x[3] = {c, n, 0}, y[3] = {-n, c, 0}, z[3] = {0, 0, s}, o[3] = {ox, oy, oz};
    return frame43(x, y, z, o);
}

inline frame43 rot_x(double angle) {
    const double c = std::cos(angle), n = std::sin(angle);
    const double x[3] = {1, 0, 0}, y[3] = {0, c, n}, z[3] = {0, -n, c}, o[3] = {0, 0, 0};
    return frame43(x, y, z, o);
}

inline frame43 translation(double ox, double oy, double oz) {
    return rot_z(0, ox, oy, oz);
}

// The mirror in the yz plane (x negated).
inline frame43 mirror_yz() {
    const double x[3] = {-1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    return frame43(x, y, z, o);
}

// Replaces the contents of the growable array held in *holder (created when absent).
template <class T>
void put_array(T** holder, std::initializer_list<T> values) {
    if (!*holder)
        *holder = static_cast<T*>(xar_alloc(0, sizeof(T), 4));
    ASSERT_EQ(xar_resize(holder, static_cast<int32_t>(values.size())), XAR_OK);
    int32_t i = 0;
    for (const T& v : values)
        std::memcpy(&(*holder)[i++], &v, sizeof(T));
}

struct p3 {
    double v[3];
};

inline void put_points(sec_vec3** holder, std::initializer_list<p3> pts) {
    put_array(reinterpret_cast<p3**>(holder), pts);
}

} // namespace xform_test
