// Shared helpers of the transform, trim and conic tests: owned entities, vectors and frames
// built from their axes.
#pragma once
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>

#include <qb/vec.h>
#include <qb/xar.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace xform_test {

using ent_test::kPi;

using ent_test::ent_deleter;
using ent_test::ent_ptr;
using ent_test::make;
using ent_test::set3;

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
