// The direction of the intersection curve of two surfaces at a point of both, from their first and
// second derivatives: N1 x N2 where they cross, the real directions of the difference of their
// second fundamental forms where they touch.
#include <intersect/nint_tangent_dir.h>
#include <qb/vec.h>

#include <kernel/status.h>

#include <cmath>
#include <initializer_list>

namespace {

// Relative size below which two derivatives count as parallel, a projection as lost, a normal
// as vanishing.
constexpr double stdir_tiny = 1e-9;
// The difference form vanishes when its largest eigenvalue is below this share of the surfaces'
// own curvatures.
constexpr double stdir_flat = 1e-9;
// An eigenvalue below this share of the other one makes a double branch: the contact runs along
// a curve.
constexpr double stdir_double = 1e-6;
// Normals closer than this sine are parallel to the last digits: N1 x N2 carries no direction.
constexpr double stdir_aligned_sine = 1e-9;

// out = v / |v|; false when v is too short (or not finite).
bool stdir_unit(const double* v, double* out) {
    const double len = std::sqrt(dot(v, v));
    if (!(len > stdir_tiny) || !std::isfinite(len))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] / len;
    return true;
}

// Whether Su and Sv span a plane: their Gram determinant against the product of their lengths.
bool stdir_spans(const double* su, const double* sv) {
    const double a = dot(su, su), b = dot(sv, sv), c = dot(su, sv);
    return a > 0.0 && b > 0.0 && a * b - c * c > stdir_tiny * stdir_tiny * a * b;
}

// The parameters (a, b) whose a Su + b Sv is the projection of w onto the plane of Su and Sv.
void stdir_uv_of(const double* su, const double* sv, const double* w, double ab[2]) {
    const double a = dot(su, su), b = dot(sv, sv), c = dot(su, sv);
    const double det = a * b - c * c;
    const double p = dot(su, w), q = dot(sv, w);
    ab[0] = (b * p - c * q) / det;
    ab[1] = (a * q - c * p) / det;
}

// One surface over the common tangent plane (unit normal n, orthonormal t1, t2 in it): the map
// a from plane coordinates to the surface's parameters (the inverse of the in-plane components
// of Su, Sv) and the height form h = a^T B a, B = (n . Suu, n . Suv; n . Suv, n . Svv), stored
// as (h00, h01, h11). False when the derivatives lose their span in the plane.
bool stdir_height_form(const double* su, const double* sv, const double* d2, const double* n,
                       const double* t1, const double* t2, double a[2][2], double h[3]) {
    const double m00 = dot(su, t1), m01 = dot(sv, t1);
    const double m10 = dot(su, t2), m11 = dot(sv, t2);
    const double det = m00 * m11 - m01 * m10;
    const double scale = std::sqrt(dot(su, su) * dot(sv, sv));
    if (!(std::fabs(det) > stdir_tiny * scale))
        return false;
    a[0][0] = m11 / det;
    a[0][1] = -m01 / det;
    a[1][0] = -m10 / det;
    a[1][1] = m00 / det;
    const double b00 = dot(n, d2), b01 = dot(n, d2 + 3), b11 = dot(n, d2 + 6);
    // (B a) column by column, then a^T (B a).
    const double ba00 = b00 * a[0][0] + b01 * a[1][0], ba01 = b00 * a[0][1] + b01 * a[1][1];
    const double ba10 = b01 * a[0][0] + b11 * a[1][0], ba11 = b01 * a[0][1] + b11 * a[1][1];
    h[0] = a[0][0] * ba00 + a[1][0] * ba10;
    h[1] = a[0][0] * ba01 + a[1][0] * ba11;
    h[2] = a[0][1] * ba01 + a[1][1] * ba11;
    return true;
}

// The largest absolute eigenvalue of the symmetric form (h00, h01, h11).
double stdir_form_norm(const double h[3]) {
    return std::fabs(0.5 * (h[0] + h[2])) + std::hypot(0.5 * (h[0] - h[2]), h[1]);
}

// Writes the uv directions of the 3D direction w (unit) on both surfaces.
bool stdir_write_uv(const double* der1, const double* w, double dir[4]) {
    double ab1[2], ab2[2];
    stdir_uv_of(der1, der1 + 3, w, ab1);
    stdir_uv_of(der1 + 6, der1 + 9, w, ab2);
    const double out[4] = {ab1[0], ab1[1], ab2[0], ab2[1]};
    for (double v : out)
        if (!std::isfinite(v))
            return false;
    for (int i = 0; i < 4; ++i)
        dir[i] = out[i];
    return true;
}

} // namespace

extern "C" int solve_tangent_dir(int kind, const double der1[12], const double der2[18],
                                 const double normals[6], double dir[4], int32_t* status2) {
    if (status2 != nullptr)
        *status2 = 0;
    if (der1 == nullptr || der2 == nullptr || normals == nullptr || dir == nullptr || kind < 1 ||
        kind > 3)
        return K_INVALID_INPUT;
    for (int i = 0; i < 12; ++i)
        if (!std::isfinite(der1[i]))
            return K_INVALID_INPUT;
    for (int i = 0; i < 18; ++i)
        if (!std::isfinite(der2[i]))
            return K_INVALID_INPUT;
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(normals[i]))
            return K_INVALID_INPUT;
    const double *s1u = der1, *s1v = der1 + 3, *s2u = der1 + 6, *s2v = der1 + 9;
    double n1[3], n2[3];
    if (!stdir_spans(s1u, s1v) || !stdir_spans(s2u, s2v) || !stdir_unit(normals, n1) ||
        !stdir_unit(normals + 3, n2))
        return K_DEGENERATE;
    const double c = dot(n1, n2);
    double x[3];
    cross(n1, n2, x);
    const double s = std::sqrt(dot(x, x));

    // One branch, across both normals: kind 3 gives it, kinds 1 and 2 send the caller there.
    const auto transversal = [&]() -> int {
        if (kind != 3)
            return SOLVE_TANGENT_TRY_KIND3;
        double w[3];
        if (!stdir_unit(x, w))
            return K_DEGENERATE;
        return stdir_write_uv(der1, w, dir) ? K_OK : K_DEGENERATE;
    };
    if (std::fabs(c) < SOLVE_TANGENT_COS)
        return transversal();

    // The common tangent plane: normal n halfway between the normals (turned to agree), t1 along
    // surface 1's u derivative (or v derivative) in the plane, t2 = n x t1.
    const double sgn = c < 0.0 ? -1.0 : 1.0;
    double mean[3], n[3], t1[3], t2[3];
    for (int i = 0; i < 3; ++i)
        mean[i] = n1[i] + sgn * n2[i];
    if (!stdir_unit(mean, n))
        return K_DEGENERATE;
    for (const double* t : {s1u, s1v}) {
        const double along = dot(t, n);
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = t[i] - along * n[i];
        if (dot(p, p) > stdir_tiny * stdir_tiny * dot(t, t) && stdir_unit(p, t1))
            break;
        t1[0] = t1[1] = t1[2] = NAN;
    }
    if (!std::isfinite(t1[0]))
        return K_DEGENERATE;
    cross(n, t1, t2);

    double a1[2][2], a2[2][2], h1[3], h2[3];
    if (!stdir_height_form(s1u, s1v, der2, n, t1, t2, a1, h1) ||
        !stdir_height_form(s2u, s2v, der2 + 9, n, t1, t2, a2, h2))
        return K_DEGENERATE;
    const double h[3] = {h1[0] - h2[0], h1[1] - h2[1], h1[2] - h2[2]};

    // Where the surfaces agree to second order a contact point has no direction; where the
    // normals still make an angle the first-order direction holds.
    const bool contact = s < SOLVE_TANGENT_CONTACT_SINE;

    const double kappa = std::fmax(stdir_form_norm(h1), stdir_form_norm(h2));
    const double m = 0.5 * (h[0] + h[2]);
    const double r = std::hypot(0.5 * (h[0] - h[2]), h[1]);
    const double big = std::fabs(m) + r;
    if (!std::isfinite(big) || !(big > stdir_flat * kappa) || !(big > 0.0))
        return contact ? K_DEGENERATE : transversal();
    // Eigenvalues l1 >= l2 with their unit eigenvectors e1, e2 in plane coordinates.
    const double l1 = m + r, l2 = m - r;
    const double phi = 0.5 * std::atan2(2.0 * h[1], h[0] - h[2]);
    const double e1[2] = {std::cos(phi), std::sin(phi)};
    const double e2[2] = {-e1[1], e1[0]};

    const bool angled = s > stdir_aligned_sine;
    double branch[2][2] = {};
    bool crossing = false, isolated = false;
    if (std::fmin(std::fabs(l1), std::fabs(l2)) <= stdir_double * big) {
        const double* e = std::fabs(l1) <= std::fabs(l2) ? e1 : e2;
        for (int k = 0; k < 2; ++k) {
            branch[k][0] = e[0];
            branch[k][1] = e[1];
        }
    } else if (l1 > 0.0 && l2 < 0.0) {
        // l1 p^2 + l2 q^2 = 0 along p e1 + q e2.
        const double p = std::sqrt(-l2), q = std::sqrt(l1), len = std::hypot(p, q);
        for (int k = 0; k < 2; ++k) {
            const double sq = k == 0 ? q : -q;
            branch[k][0] = (p * e1[0] + sq * e2[0]) / len;
            branch[k][1] = (p * e1[1] + sq * e2[1]) / len;
        }
        crossing = true;
    } else {
        // The form is definite. Away from a contact point the first-order direction holds; at one
        // the surfaces meet in the point alone: no branch for kinds 1 and 2, while kind 3 still
        // gives the touching-point equations a direction, flagged: N1 x N2 where the normals
        // make an angle at all (the tangent of the small closed curve the surfaces cut out when
        // they overlap a little), else the direction in which they part slowest.
        if (!contact)
            return transversal();
        if (kind != 3)
            return K_FAILED;
        if (angled) {
            const int st = transversal();
            if (st == K_OK && status2 != nullptr)
                *status2 = SOLVE_TANGENT_ISOLATED;
            return st;
        }
        const double* e = std::fabs(l1) <= std::fabs(l2) ? e1 : e2;
        branch[0][0] = e[0];
        branch[0][1] = e[1];
        isolated = true;
    }

    const double xp[2] = {dot(x, t1), dot(x, t2)};
    int pick = kind == 2 ? 1 : 0;
    if (kind == 3 && crossing && angled &&
        std::fabs(branch[1][0] * xp[0] + branch[1][1] * xp[1]) >
            std::fabs(branch[0][0] * xp[0] + branch[0][1] * xp[1]))
        pick = 1;
    double b[2] = {branch[pick][0], branch[pick][1]};
    if (angled && b[0] * xp[0] + b[1] * xp[1] < 0.0) {
        b[0] = -b[0];
        b[1] = -b[1];
    }
    const double out[4] = {a1[0][0] * b[0] + a1[0][1] * b[1], a1[1][0] * b[0] + a1[1][1] * b[1],
                           a2[0][0] * b[0] + a2[0][1] * b[1], a2[1][0] * b[0] + a2[1][1] * b[1]};
    for (double v : out)
        if (!std::isfinite(v))
            return K_DEGENERATE;
    for (int i = 0; i < 4; ++i)
        dir[i] = out[i];
    if (status2 != nullptr && isolated)
        *status2 = SOLVE_TANGENT_ISOLATED;
    return K_OK;
}
