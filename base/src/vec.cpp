// Vectors, direction tests, angles, 4 x 3 frames and 4 x 4 matrices. Everything works on the
// caller's arrays: no allocation, no static state, so every function is re-entrant and cheap
// enough for the innermost loops.
#include <qb/report.h>
#include <qb/vec.h>

#include <math.h>

#include "math_internal.h"

using qb_math::k_pi;
using qb_math::null_args;

namespace {

void zero3(double* out) {
    if (out)
        out[0] = out[1] = out[2] = 0.0;
}

double len3(const double* v) {
    return sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
double dot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Cosine of the angle between a and b; false when either has no direction.
bool cosine_of(const double* a, const double* b, double* c) {
    static const double z_axis[3] = {0.0, 0.0, 1.0};
    if (!b)
        b = z_axis;
    double la = len3(a), lb = len3(b);
    if (la <= QB_ZERO_VECTOR_LENGTH || lb <= QB_ZERO_VECTOR_LENGTH)
        return false;
    *c = dot3(a, b) / (la * lb);
    return true;
}

// Parallel test by the sine of the angle: |a x b| <= sine |a| |b|, sense from a . b.
int parallel_within(const double* a, const double* b, double sine) {
    static const double z_axis[3] = {0.0, 0.0, 1.0};
    if (!b)
        b = z_axis;
    double la = len3(a), lb = len3(b);
    if (la <= QB_ZERO_VECTOR_LENGTH || lb <= QB_ZERO_VECTOR_LENGTH)
        return 0;
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (len3(c) > sine * la * lb)
        return 0;
    return dot3(a, b) >= 0.0 ? 1 : -1;
}

void identity43(double m[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = (i == j) ? 1.0 : 0.0;
}

void apply_axes(const double m[4][3], const double* v, double* out) {
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

} // namespace

extern "C" {

// ---- Arithmetic ----

double dot(const double* a, const double* b) {
    if (null_args("dot", a, b))
        return 0.0;
    return dot3(a, b);
}

void cross(const double* a, const double* b, double* out) {
    if (null_args("cross", a, b, out))
        return zero3(out);
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

double vol(const double* a, const double* b, const double* c) {
    if (null_args("vol", a, b, c))
        return 0.0;
    return (a[1] * b[2] - a[2] * b[1]) * c[0] + (a[2] * b[0] - a[0] * b[2]) * c[1] +
           (a[0] * b[1] - a[1] * b[0]) * c[2];
}

void lincom(double a, const double* u, double b, const double* v, double* out) {
    if (null_args("lincom", u, v, out))
        return zero3(out);
    for (int i = 0; i < 3; ++i)
        out[i] = a * u[i] + b * v[i];
}

void scvec(double s, const double* v, double* out) {
    if (null_args("scvec", v, out))
        return zero3(out);
    for (int i = 0; i < 3; ++i)
        out[i] = s * v[i];
}

void vsub3(const double* a, const double* b, double* out) {
    if (null_args("vsub3", a, b, out))
        return zero3(out);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void vadd(const double* a, const double* b, double* out) {
    if (null_args("vadd", a, b, out))
        return zero3(out);
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
}

double vector_length(const double* v) {
    if (null_args("vector_length", v))
        return 0.0;
    return len3(v);
}

double dist_sqr(const double* a, const double* b) {
    if (null_args("dist_sqr", a, b))
        return 0.0;
    double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

double dist(const double* a, const double* b) {
    if (null_args("dist", a, b))
        return 0.0;
    double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return len3(d);
}

double dist2d(const double* a, const double* b) {
    if (null_args("dist2d", a, b))
        return 0.0;
    return hypot(a[0] - b[0], a[1] - b[1]);
}

void copy_vector(const double* source, double* destination) {
    if (null_args("copy_vector", destination))
        return;
    if (!source)
        return zero3(destination);
    destination[0] = source[0], destination[1] = source[1], destination[2] = source[2];
}

void copy_vector_n(const double* source, double* destination, int32_t n) {
    if (n <= 0)
        return;
    if (null_args("copy_vector_n", destination))
        return;
    for (int32_t i = 0; i < n; ++i)
        destination[i] = source ? source[i] : 0.0;
}

int normalize_vector(const double* in, double* out) {
    if (null_args("normalize_vector", in, out)) {
        zero3(out);
        return VEC_BAD_DATA;
    }
    double l = len3(in);
    if (!(l > QB_ZERO_VECTOR_LENGTH)) {
        zero3(out);
        return VEC_ZERO_LENGTH;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] / l;
    return VEC_OK;
}

int normal_vector(const double* in, double* out) {
    if (null_args("normal_vector", in, out)) {
        zero3(out);
        return VEC_BAD_DATA;
    }
    // Cross with the coordinate axis least aligned with `in`: the result is never short.
    int k = 0;
    double a0 = fabs(in[0]), a1 = fabs(in[1]), a2 = fabs(in[2]);
    if (a1 < a0 && a1 <= a2)
        k = 1;
    else if (a2 < a0 && a2 < a1)
        k = 2;
    double e[3] = {0.0, 0.0, 0.0};
    e[k] = 1.0;
    double r[3] = {in[1] * e[2] - in[2] * e[1], in[2] * e[0] - in[0] * e[2],
                   in[0] * e[1] - in[1] * e[0]};
    return normalize_vector(r, out);
}

// ---- Direction tests ----

int isvecpar(const double* a, const double* b) {
    if (null_args("isvecpar", a))
        return 0;
    return parallel_within(a, b, QB_PARALLEL_SINE);
}

int is_vec_almost_par(const double* a, const double* b) {
    if (null_args("is_vec_almost_par", a))
        return 0;
    return parallel_within(a, b, QB_ALMOST_PARALLEL_SINE);
}

int is_vec_eps_par(const double* a, const double* b, double cosine) {
    if (null_args("is_vec_eps_par", a, b))
        return 0;
    double c;
    if (!cosine_of(a, b, &c))
        return 0;
    if (c >= cosine)
        return 1;
    if (-c >= cosine)
        return -1;
    return 0;
}

int isvecnor(const double* a, const double* b) {
    if (null_args("isvecnor", a, b))
        return 0;
    double c;
    if (!cosine_of(a, b, &c))
        return 0;
    return fabs(c) <= QB_PARALLEL_SINE ? 1 : 0;
}

int is_vec_eps_nor(const double* a, const double* b, double angle) {
    if (null_args("is_vec_eps_nor", a, b))
        return 0;
    double c;
    if (!cosine_of(a, b, &c))
        return 0;
    return fabs(c) <= fabs(sin(angle)) ? 1 : 0;
}

int between_2_vect(const double* a, const double* b, const double* normal, const double* d) {
    if (null_args("between_2_vect", a, b, normal, d))
        return 0;
    double n[3];
    if (normalize_vector(normal, n) != VEC_OK)
        return 0;
    // Angles measured counter-clockwise about n from a, in the plane normal to n.
    double pa[3], pb[3], pd[3];
    project_onto_plane(a, n, pa);
    project_onto_plane(b, n, pb);
    project_onto_plane(d, n, pd);
    if (len3(pa) <= QB_ZERO_VECTOR_LENGTH || len3(pb) <= QB_ZERO_VECTOR_LENGTH ||
        len3(pd) <= QB_ZERO_VECTOR_LENGTH)
        return 0;
    double ua[3], va[3];
    normalize_vector(pa, ua);
    cross(n, ua, va);
    const double two_pi = 2.0 * k_pi;
    double tb = atan2(dot3(pb, va), dot3(pb, ua));
    double td = atan2(dot3(pd, va), dot3(pd, ua));
    if (tb <= 0.0)
        tb += two_pi;
    if (td < 0.0)
        td += two_pi;
    return (td > 0.0 && td < tb) ? 1 : 0;
}

// ---- Projections ----

void project_onto_plane(const double* v, const double* normal, double* out) {
    if (null_args("project_onto_plane", v, normal, out))
        return zero3(out);
    double nn = dot3(normal, normal);
    double s = nn > 0.0 ? dot3(v, normal) / nn : 0.0;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] - s * normal[i];
}

int rotate_onto_plane(const double* v, const double* normal, double* out) {
    if (null_args("rotate_onto_plane", v, normal, out)) {
        zero3(out);
        return VEC_BAD_DATA;
    }
    double l = len3(v);
    double p[3];
    project_onto_plane(v, normal, p);
    double u[3];
    if (normalize_vector(p, u) != VEC_OK || !(l > QB_ZERO_VECTOR_LENGTH)) {
        zero3(out);
        return VEC_ZERO_LENGTH;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = l * u[i];
    return VEC_OK;
}

void project_pnt_on_plane(const double* point, const double* origin, const double* normal,
                          double* out) {
    if (null_args("project_pnt_on_plane", point, origin, normal, out))
        return zero3(out);
    double nn = dot3(normal, normal);
    double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    double s = nn > 0.0 ? dot3(d, normal) / nn : 0.0;
    for (int i = 0; i < 3; ++i)
        out[i] = point[i] - s * normal[i];
}

int proj_point_line(const double* point, const double* line_point, const double* line_dir,
                    double* foot) {
    if (null_args("proj_point_line", point, line_point, line_dir, foot)) {
        zero3(foot);
        return VEC_BAD_DATA;
    }
    double dd = dot3(line_dir, line_dir);
    if (!(sqrt(dd) > QB_ZERO_VECTOR_LENGTH)) {
        copy_vector(line_point, foot);
        return VEC_ZERO_LENGTH;
    }
    double d[3] = {point[0] - line_point[0], point[1] - line_point[1], point[2] - line_point[2]};
    double s = dot3(d, line_dir) / dd;
    for (int i = 0; i < 3; ++i)
        foot[i] = line_point[i] + s * line_dir[i];
    return VEC_OK;
}

// ---- Angles ----

double kdm_acos(double c) {
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return acos(c);
}

void adjust_mod_period(double reference, double* value, double period) {
    if (null_args("adjust_mod_period", value))
        return;
    if (!(period > 0.0) || !isfinite(period)) {
        dbg_err_crash("adjust_mod_period", "bad period %g", period);
        return;
    }
    double v = *value;
    if (!isfinite(v) || !isfinite(reference))
        return;
    // One division instead of a loop: the cost does not depend on how far away the value is.
    double k = floor((v - reference) / period + 0.5);
    v -= k * period;
    // Rounding in the line above can leave v a hair outside the half-open window.
    double half = 0.5 * period;
    if (v >= reference + half)
        v -= period;
    else if (v < reference - half)
        v += period;
    *value = v;
}

void adjust_angle(double reference, double* angle) {
    if (null_args("adjust_angle", angle))
        return;
    adjust_mod_period(reference, angle, 2.0 * k_pi);
}

// ---- 4 x 3 frames ----

void copy_matrix(const double source[4][3], double destination[4][3]) {
    if (null_args("copy_matrix", destination))
        return;
    if (!source)
        return identity43(destination);
    if (source == destination)
        return;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            destination[i][j] = source[i][j];
}

void get_vectors(const double frame[4][3], double* x, double* y, double* z, double* origin) {
    if (null_args("get_vectors", frame)) {
        zero3(x), zero3(y), zero3(z), zero3(origin);
        return;
    }
    double* axes[3] = {x, y, z};
    for (int j = 0; j < 3; ++j)
        if (axes[j])
            for (int i = 0; i < 3; ++i)
                axes[j][i] = frame[i][j];
    if (origin)
        for (int i = 0; i < 3; ++i)
            origin[i] = frame[3][i];
}

void put_vectors(double frame[4][3], const double* x, const double* y, const double* z,
                 const double* origin) {
    if (null_args("put_vectors", frame))
        return;
    // Read every input before writing: an input may point into the frame itself.
    double v[4][3];
    const double* in[4] = {x, y, z, origin};
    for (int k = 0; k < 4; ++k)
        if (in[k])
            for (int i = 0; i < 3; ++i)
                v[k][i] = in[k][i];
    for (int j = 0; j < 3; ++j)
        if (in[j])
            for (int i = 0; i < 3; ++i)
                frame[i][j] = v[j][i];
    if (origin)
        for (int i = 0; i < 3; ++i)
            frame[3][i] = v[3][i];
}

void unpack_sys(const double frame[4][3], double* x, double* y, double* z, double* origin) {
    if (null_args("unpack_sys", frame)) {
        zero3(x), zero3(y), zero3(z), zero3(origin);
        return;
    }
    double v[4][3];
    get_vectors(frame, v[0], v[1], v[2], v[3]);
    double* out[3] = {x, y, z};
    for (int j = 0; j < 3; ++j)
        if (out[j])
            normalize_vector(v[j], out[j]);
    if (origin)
        copy_vector(v[3], origin);
}

void trfxpnt(const double frame[4][3], const double* point, double* out) {
    if (null_args("trfxpnt", point, out))
        return zero3(out);
    if (!frame)
        return copy_vector(point, out);
    double r[3];
    apply_axes(frame, point, r);
    for (int i = 0; i < 3; ++i)
        out[i] = r[i] + frame[3][i];
}

void trfxpntcs(const double frame[4][3], const double* vec, double* out) {
    if (null_args("trfxpntcs", vec, out))
        return zero3(out);
    if (!frame)
        return copy_vector(vec, out);
    apply_axes(frame, vec, out);
}

void matrix_x_vector(const double frame[4][3], const double* vec, double* out) {
    if (null_args("matrix_x_vector", vec, out))
        return zero3(out);
    if (!frame)
        return copy_vector(vec, out);
    apply_axes(frame, vec, out);
}

void matrix_x_vector2(const double m[2][2], const double* v, double* out) {
    if (null_args("matrix_x_vector2", m, v, out)) {
        if (out)
            out[0] = out[1] = 0.0;
        return;
    }
    double r0 = m[0][0] * v[0] + m[0][1] * v[1];
    double r1 = m[1][0] * v[0] + m[1][1] * v[1];
    out[0] = r0, out[1] = r1;
}

void trfxtrf(const double a[4][3], const double b[4][3], double out[4][3]) {
    if (null_args("trfxtrf", out))
        return;
    double r[4][3];
    if (!a || !b) {
        copy_matrix(a ? a : b, r);
    } else {
        // Axes: A's axes part times B's axes; origin: a(b's origin).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        trfxpnt(a, b[3], r[3]);
    }
    copy_matrix(r, out);
}

int invtranf(const double frame[4][3], double out[4][3]) {
    if (null_args("invtranf", frame, out)) {
        if (out)
            identity43(out);
        return VEC_BAD_DATA;
    }
    const double(*m)[3] = frame;
    // Inverse of the 3 x 3 axes part by cofactors, then origin' = -A^-1 origin.
    double c[3][3];
    c[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    c[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    c[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    c[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    c[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    c[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    c[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    c[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    c[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    double scale = 1.0;
    for (int j = 0; j < 3; ++j)
        scale *= sqrt(m[0][j] * m[0][j] + m[1][j] * m[1][j] + m[2][j] * m[2][j]);
    if (!(fabs(det) > QB_SINGULAR_FRAME * scale)) {
        identity43(out);
        return VEC_BAD_DATA;
    }
    double r[4][3];
    // (A^-1)[i][j] = cofactor[j][i] / det.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = c[j][i] / det;
    for (int i = 0; i < 3; ++i)
        r[3][i] = -(r[i][0] * m[3][0] + r[i][1] * m[3][1] + r[i][2] * m[3][2]);
    copy_matrix(r, out);
    return VEC_OK;
}

void trfxpnt2(const double map[6], const double* uv, double* out) {
    if (null_args("trfxpnt2", map, uv, out)) {
        if (out)
            out[0] = out[1] = 0.0;
        return;
    }
    double u = map[0] * uv[0] + map[1] * uv[1] + map[2];
    double v = map[3] * uv[0] + map[4] * uv[1] + map[5];
    out[0] = u, out[1] = v;
}

// ---- 4 x 4 matrices ----

void matrix_to_matrix4(const double frame[4][3], double m4[4][4]) {
    if (null_args("matrix_to_matrix4", m4))
        return;
    double f[4][3];
    copy_matrix(frame, f);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            m4[j][i] = f[i][j];
        m4[j][3] = 0.0;
    }
    for (int i = 0; i < 3; ++i)
        m4[3][i] = f[3][i];
    m4[3][3] = 1.0;
}

void matrix4_to_matrix(const double m4[4][4], double frame[4][3]) {
    if (null_args("matrix4_to_matrix", m4, frame)) {
        if (frame)
            identity43(frame);
        return;
    }
    double f[4][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f[i][j] = m4[j][i];
    for (int i = 0; i < 3; ++i)
        f[3][i] = m4[3][i];
    copy_matrix(f, frame);
}

void point_x_matrix4(const double* point, const double m4[4][4], double* out) {
    if (null_args("point_x_matrix4", point, out))
        return zero3(out);
    if (!m4)
        return copy_vector(point, out);
    double r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = point[0] * m4[0][k] + point[1] * m4[1][k] + point[2] * m4[2][k] + m4[3][k];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void direction_x_matrix4(const double* dir, const double m4[4][4], double* out) {
    if (null_args("direction_x_matrix4", dir, out))
        return zero3(out);
    if (!m4)
        return copy_vector(dir, out);
    double r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = dir[0] * m4[0][k] + dir[1] * m4[1][k] + dir[2] * m4[2][k];
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

void matrix4_x_matrix4(const double a[4][4], const double b[4][4], double out[4][4]) {
    if (null_args("matrix4_x_matrix4", a, b, out))
        return;
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = r[i][j];
}

double get_matrix4_scale(const double m4[4][4]) {
    if (null_args("get_matrix4_scale", m4))
        return 0.0;
    return cbrt(fabs(vol(m4[0], m4[1], m4[2])));
}

// ---- Comparisons ----

int float_equal_eps_zero_eps(double a, double b, double eps, double zero_eps) {
    double fa = fabs(a), fb = fabs(b);
    if (fa < zero_eps && fb < zero_eps)
        return 1;
    return fabs(a - b) <= eps * fmax(fa, fb) ? 1 : 0;
}

int float_equal_eps_zero_eps_2(double a, double b, double eps, double zero_eps) {
    double tol = fmax(eps * fmax(fabs(a), fabs(b)), zero_eps);
    return fabs(a - b) <= tol ? 1 : 0;
}

int equal_vectors(const double* a, const double* b) {
    if (a == nullptr || b == nullptr)
        return 1;
    for (int i = 0; i < 3; ++i)
        if (!(fabs(a[i] - b[i]) <= 1e-9))
            return 1;
    return 0;
}

int float_equal_eps_zero_eps_mod(double a, double b, double scale, double eps, double zero_eps) {
    double tol = fmax(eps * fabs(scale), zero_eps);
    return fabs(a - b) <= tol ? 1 : 0;
}

double ipower(double x, int32_t n) {
    // Square and multiply; the exponent as unsigned 64 bits so that -INT32_MIN is fine.
    uint64_t e = n < 0 ? (uint64_t)(-(int64_t)n) : (uint64_t)n;
    double r = 1.0, b = x;
    while (e) {
        if (e & 1u)
            r *= b;
        b *= b;
        e >>= 1;
    }
    return n < 0 ? 1.0 / r : r;
}

} // extern "C"
