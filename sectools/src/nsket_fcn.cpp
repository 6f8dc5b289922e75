// The sketcher's relation functions: residuals and Jacobians of the geometric conditions of a
// sketch, one function per row of the table.
#include "gsec_internal.h"

#include <hooks/hooks.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/gsec_ops.h>
#include <sectools/nsket_fcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double rf_pi = 3.14159265358979323846;
constexpr double rf_half_pi = rf_pi / 2.0;
constexpr double rf_tiny = 1e-9;
constexpr double rf_angle_limit = 650.0;

double rf_wrap(double v) {
    adjust_angle(0.0, &v);
    return v;
}

void rf_zero(double* jac, int32_t n) {
    std::memset(jac, 0, sizeof(double) * static_cast<size_t>(n));
}

// Partial derivatives of the polar angle of (x, y).
void rf_angle_grad(double x, double y, double* dx, double* dy) {
    const double r2 = x * x + y * y;
    *dx = -y / r2;
    *dy = x / r2;
}

// ---- Entities of the sketch being solved ---------------------------------------------------

struct rf_jet {
    double p[3];
    double d1[3];
    double d2[3];
};

enum rf_source { RF_SPLINE, RF_TRAIN };

// The entity of segment `seg` evaluated at t; 26 when the segment has none (reported unless
// the segment is known).
int rf_eval_segment(int32_t seg, double t, rf_source source, const char* routine, rf_jet* jet,
                    bool with_id = true) {
    const sec_entity* ent = get_segm_ent_by_id(seg);
    if (ent == nullptr) {
        const int32_t type = gsec_cur_segm_type(seg);
        const bool known = type != -1 && (type & SEGM_KNOWN_FLAG) != 0;
        if (source == RF_SPLINE) {
            if (std::strcmp(routine, "nsket_pnt_on_spline_fcn") == 0) {
                if (!known)
                    dbg_err_crash(routine, "sketched spline is NULL");
            } else {
                dbg_err_crash(routine, "spline is NULL (seg_id = %0d)", seg);
            }
        } else if (with_id) {
            dbg_err_crash(routine, "Sketcher entity train is NULL (seg_id = %0d)", seg);
        } else if (!known) {
            dbg_err_crash(routine, "Sketcher entity train is NULL");
        }
        return NSKET_ST_FAILED;
    }
    *jet = rf_jet{};
    return eval_section_entity(ent, t, jet->p, jet->d1, jet->d2) == 0 ? 0 : NSKET_ST_FAILED;
}

// ---- Plain rows -------------------------------------------------------------------------------

int rf_row0(const double* a, int32_t, double* r, double* j) {
    if (std::fabs(a[5]) > rf_angle_limit)
        return NSKET_ST_ANGLE_RANGE;
    const double c = std::cos(a[5]), s = std::sin(a[5]);
    r[0] = a[2] - a[0] - a[4] * c;
    r[1] = a[3] - a[1] - a[4] * s;
    const double j0[6] = {-1, 0, 1, 0, -c, a[4] * s};
    const double j1[6] = {0, -1, 0, 1, -s, -a[4] * c};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 6, j1, sizeof j1);
    return 0;
}

// Sum of products of pairs over `pairs` pairs, plus a[2 pairs] when `offset`.
void rf_products(const double* a, int32_t pairs, bool offset, double* r, double* j) {
    r[0] = 0.0;
    for (int32_t i = 0; i < pairs; ++i) {
        r[0] += a[2 * i] * a[2 * i + 1];
        j[2 * i] = a[2 * i + 1];
        j[2 * i + 1] = a[2 * i];
    }
    if (offset) {
        r[0] += a[2 * pairs];
        j[2 * pairs] = 1.0;
    }
}

int rf_row1(const double* a, int32_t, double* r, double* j) {
    rf_products(a, 4, false, r, j);
    return 0;
}
int rf_row2(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] - a[1];
    j[0] = 1;
    j[1] = -1;
    return 0;
}
int rf_row3(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] - a[1] - a[2];
    j[0] = 1;
    j[1] = -1;
    j[2] = -1;
    return 0;
}

int rf_row4(const double* a, int32_t, double* r, double* j) {
    const double dx = a[2] - a[0], dy = a[3] - a[1];
    rf_zero(j, 5);
    j[4] = -1.0;
    if (dx * dx + dy * dy < rf_tiny) {
        r[0] = 0.0;
        return NSKET_ST_DEGENERATE_DIR;
    }
    double gx = 0, gy = 0;
    rf_angle_grad(dx, dy, &gx, &gy);
    r[0] = rf_wrap(std::atan2(dy, dx) - a[4]);
    j[0] = -gx;
    j[1] = -gy;
    j[2] = gx;
    j[3] = gy;
    return 0;
}

int rf_row5(const double* a, int32_t, double* r, double* j) {
    r[0] = rf_wrap(a[0] - a[1] - a[2]);
    j[0] = 1;
    j[1] = -1;
    j[2] = -1;
    return 0;
}

// Distance of P1 and P2 into r (no residual), gradient into j[0..3].
double rf_dist_grad(const double* p1, const double* p2, double* j) {
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < rf_tiny) {
        j[0] = j[1] = j[2] = j[3] = 0.0;
    } else {
        j[0] = -dx / len;
        j[1] = -dy / len;
        j[2] = dx / len;
        j[3] = dy / len;
    }
    return len;
}

int rf_row6(const double* a, int32_t, double* r, double* j) {
    r[0] = rf_dist_grad(a, a + 2, j) - a[4];
    j[4] = -1;
    return 0;
}

// Signed distance of P2 from the line through P1 at angle a[4], minus a[5] a[6].
void rf_signed_dist(const double* a, double* r, double* j) {
    const double c = std::cos(a[4]), s = std::sin(a[4]);
    const double dx = a[2] - a[0], dy = a[3] - a[1];
    r[0] = dy * c - dx * s - a[5] * a[6];
    j[0] = s;
    j[1] = -c;
    j[2] = -s;
    j[3] = c;
    j[4] = -dy * s - dx * c;
    j[5] = -a[6];
    j[6] = -a[5];
}

int rf_row7(const double* a, int32_t, double* r, double* j) {
    rf_signed_dist(a, r, j);
    return 0;
}
int rf_row8(const double* a, int32_t, double* r, double* j) {
    rf_products(a, 6, false, r, j);
    return 0;
}

int rf_row10(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] + a[1] - 2 * a[2] + a[3];
    r[1] = a[4] - a[5] + a[6];
    const double jj[14] = {1, 1, -2, 1, 0, 0, 0, 0, 0, 0, 0, 1, -1, 1};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row11(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[6]), s = std::sin(a[6]);
    const double dx = a[2] - a[0], dy = a[3] - a[1];
    const double mx = a[0] + a[2] - 2 * a[4], my = a[1] + a[3] - 2 * a[5];
    r[0] = dx * c + dy * s + a[7];
    r[1] = my * c - mx * s + a[8];
    const double j0[9] = {-c, -s, c, s, 0, 0, -dx * s + dy * c, 1, 0};
    const double j1[9] = {-s, c, -s, c, 2 * s, -2 * c, -my * s - mx * c, 0, 1};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 9, j1, sizeof j1);
    return 0;
}

int rf_row12(const double* a, int32_t, double* r, double* j) {
    rf_products(a, 4, true, r, j);
    return 0;
}
int rf_row13(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] - a[1] + a[2];
    j[0] = 1;
    j[1] = -1;
    j[2] = 1;
    return 0;
}
int rf_row14(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] - a[1] - a[2] + a[3];
    j[0] = 1;
    j[1] = -1;
    j[2] = -1;
    j[3] = 1;
    return 0;
}

int rf_row15(const double* a, int32_t, double* r, double* j) {
    const double dx = a[2] - a[0], dy = a[3] - a[1];
    if (dx * dx + dy * dy < rf_tiny) {
        const double h = std::sqrt(0.5);
        const double jj[6] = {h, -h, -h, h, -1, -1};
        r[0] = 0.0;
        std::memcpy(j, jj, sizeof jj);
        return 0;
    }
    double gx = 0, gy = 0;
    rf_angle_grad(dx, dy, &gx, &gy);
    r[0] = rf_wrap(std::atan2(dy, dx) - a[4] - a[5]);
    const double jj[6] = {-gx, -gy, gx, gy, -1, -1};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row16(const double* a, int32_t, double* r, double* j) {
    r[0] = rf_wrap(a[0] - a[1] - a[2] - a[3]);
    j[0] = 1;
    j[1] = -1;
    j[2] = -1;
    j[3] = -1;
    return 0;
}
int rf_row17(const double* a, int32_t, double* r, double* j) {
    r[0] = rf_dist_grad(a, a + 2, j) - a[4] + a[5];
    j[4] = -1;
    j[5] = 1;
    return 0;
}
int rf_row18(const double* a, int32_t, double* r, double* j) {
    rf_signed_dist(a, r, j);
    r[0] += a[7];
    j[7] = 1;
    return 0;
}
int rf_row19(const double* a, int32_t, double* r, double* j) {
    rf_products(a, 6, true, r, j);
    return 0;
}

int rf_row20(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[6]), s = std::sin(a[6]);
    const double ax = a[0] - a[4], ay = a[1] - a[5], bx = a[2] - a[4], by = a[3] - a[5];
    r[0] = ay * c - ax * s + a[7];
    r[1] = by * c - bx * s + a[8];
    const double j0[9] = {-s, c, 0, 0, s, -c, -ay * s - ax * c, 1, 0};
    const double j1[9] = {0, 0, -s, c, s, -c, -by * s - bx * c, 0, 1};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 9, j1, sizeof j1);
    return 0;
}

int rf_row21(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[4]), s = std::sin(a[4]);
    const double dx = a[0] - a[2], dy = a[1] - a[3];
    r[0] = dy * c - dx * s + a[5];
    const double jj[6] = {-s, c, s, -c, -dy * s - dx * c, 1};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row26(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[8]), s = std::sin(a[8]);
    const double dx = a[2] - a[0], dy = a[3] - a[1];
    const double q = dx * c + dy * s;
    const double dq = -dx * s + dy * c;
    const double h = a[6] * a[7];
    r[0] = a[0] + q * c - h * s - a[4];
    r[1] = a[1] + q * s + h * c - a[5];
    const double j0[9] = {
        1 - c * c, -s * c, c * c, s * c, -1, 0, -a[7] * s, -a[6] * s, dq * c - q * s - h * c};
    const double j1[9] = {
        -c * s, 1 - s * s, c * s, s * s, 0, -1, a[7] * c, a[6] * c, dq * s + q * c - h * s};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 9, j1, sizeof j1);
    return 0;
}

int rf_row27(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[7]), s = std::sin(a[7]);
    const double k = a[5] + a[4] * a[6];
    r[0] = a[0] + k * c - a[2];
    r[1] = a[1] + k * s - a[3];
    const double j0[8] = {1, 0, -1, 0, a[6] * c, c, a[4] * c, -k * s};
    const double j1[8] = {0, 1, 0, -1, a[6] * s, s, a[4] * s, k * c};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 8, j1, sizeof j1);
    return 0;
}

int rf_row29(const double* a, int32_t, double*, double*) {
    const double d = std::hypot(a[2] - a[0], a[3] - a[1]);
    return d < a[4] || d > a[5] ? NSKET_ST_RANGE : 0;
}

int rf_row30(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] * a[3] - a[1] * a[2];
    j[0] = a[3];
    j[1] = -a[2];
    j[2] = -a[1];
    j[3] = a[0];
    return 0;
}

int rf_row31(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] - a[2];
    r[1] = a[1] - a[3];
    const double jj[8] = {1, 0, -1, 0, 0, 1, 0, -1};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row32(const double* a, int32_t extra, double* r, double* j) {
    return nsket_eval_nth_relation(reinterpret_cast<void*>(static_cast<intptr_t>(extra)), a, r, j);
}

int rf_row33(const double* a, int32_t, double* r, double* j) {
    double g1[4] = {}, g2[4] = {};
    const double d1 = rf_dist_grad(a, a + 2, g1);
    const double d2 = rf_dist_grad(a + 4, a + 6, g2);
    r[0] = d1 - d2 + a[8];
    for (int k = 0; k < 4; ++k) {
        j[k] = g1[k];
        j[4 + k] = -g2[k];
    }
    j[8] = 1;
    return 0;
}

int rf_row34(const double* a, int32_t, double* r, double* j) {
    const double x1 = a[0], y1 = a[1], x2 = a[2], y2 = a[3], x3 = a[4], y3 = a[5];
    r[0] = x1 * y2 - y1 * x2 + x2 * y3 - y2 * x3 + y1 * x3 - x1 * y3;
    const double jj[6] = {y2 - y3, x3 - x2, y3 - y1, x1 - x3, y1 - y2, x2 - x1};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row35(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[6]), s = std::sin(a[6]);
    const double d2x = a[2] - a[0], d2y = a[3] - a[1], d3x = a[4] - a[0], d3y = a[5] - a[1];
    const double h = a[7] * a[8];
    r[0] = d2y * c - d2x * s - h;
    r[1] = d3y * c - d3x * s - h;
    const double j0[9] = {s, -c, -s, c, 0, 0, -d2y * s - d2x * c, -a[8], -a[7]};
    const double j1[9] = {s, -c, 0, 0, -s, c, -d3y * s - d3x * c, -a[8], -a[7]};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 9, j1, sizeof j1);
    return 0;
}

int rf_row37(const double* a, int32_t, double* r, double* j) {
    const double s2 = std::sin(a[2]), c2 = std::cos(a[2]), s3 = std::sin(a[3]), c3 = std::cos(a[3]);
    r[0] = a[0] * s2 * s3 + a[1] * c2 * c3;
    const double jj[5] = {s2 * s3, c2 * c3, a[0] * c2 * s3 - a[1] * s2 * c3,
                          a[0] * s2 * c3 - a[1] * c2 * s3, 0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

// A semi-axis below 1e-9 in magnitude is taken as 1e-9.
double rf_axis(double v) {
    return std::fabs(v) < rf_tiny ? rf_tiny : v;
}

int rf_row38(const double* a, int32_t, double* r, double* j) {
    const double ea = rf_axis(a[2]), eb = rf_axis(a[3]);
    const double u = a[0] - a[4], v = a[1] - a[5];
    r[0] = (u / ea) * (u / ea) + (v / eb) * (v / eb) - 1.0;
    const double jj[7] = {2 * u / (ea * ea),
                          2 * v / (eb * eb),
                          -2 * u * u / (ea * ea * ea),
                          -2 * v * v / (eb * eb * eb),
                          -2 * u / (ea * ea),
                          -2 * v / (eb * eb),
                          0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row39(const double* a, int32_t, double* r, double* j) {
    const double a2 = rf_axis(a[2]), a3 = rf_axis(a[3]), a6 = rf_axis(a[6]), a7 = rf_axis(a[7]);
    const double u = a[1] - a[9], v = a[0] - a[4], w = a[0] - a[8], z = a[1] - a[5];
    const double p = 1.0 / (a7 * a7 * a2 * a2), q = 1.0 / (a6 * a6 * a3 * a3);
    r[0] = u * v * p - w * z * q;
    const double jj[11] = {u * p - z * q,
                           v * p - w * q,
                           -2 * u * v * p / a2,
                           2 * w * z * q / a3,
                           -u * p,
                           w * q,
                           2 * w * z * q / a6,
                           -2 * u * v * p / a7,
                           z * q,
                           -v * p,
                           0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row40(const double* a, int32_t, double* r, double* j) {
    const double ea = rf_axis(a[2]), eb = rf_axis(a[3]);
    const double c = std::cos(a[6]), s = std::sin(a[6]);
    const double u = a[0] - a[4], v = a[1] - a[5];
    const double pa = 1.0 / (ea * ea), pb = 1.0 / (eb * eb);
    r[0] = u * c * pa + v * s * pb;
    const double jj[8] = {c * pa,  s * pb,  -2 * u * c * pa / ea,     -2 * v * s * pb / eb,
                          -c * pa, -s * pb, -u * s * pa + v * c * pb, 0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

// Rows 41 and 51: the ellipse touches the curve at P1.
int rf_ell_tan(const double* a, int32_t seg, double* r, double* j, rf_source source,
               const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[6], source, routine, &e, false);
    if (status != 0)
        return status;
    const double ea = rf_axis(a[2]), eb = rf_axis(a[3]);
    const double u = a[0] - a[4], v = a[1] - a[5];
    const double pa = 1.0 / (ea * ea), pb = 1.0 / (eb * eb);
    r[0] = u * e.d1[0] * pa + v * e.d1[1] * pb;
    const double jj[8] = {e.d1[0] * pa,
                          e.d1[1] * pb,
                          -2 * u * e.d1[0] * pa / ea,
                          -2 * v * e.d1[1] * pb / eb,
                          -e.d1[0] * pa,
                          -e.d1[1] * pb,
                          u * e.d2[0] * pa + v * e.d2[1] * pb,
                          0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}
int rf_row41(const double* a, int32_t seg, double* r, double* j) {
    return rf_ell_tan(a, seg, r, j, RF_SPLINE, "nsket_ell_spline_tan_fcn");
}

int rf_row42(const double* a, int32_t, double* r, double* j) {
    r[0] = a[0] + a[1] - 2 * a[2];
    j[0] = 1;
    j[1] = 1;
    j[2] = -2;
    return 0;
}

int rf_row43(const double* a, int32_t, double* r, double* j) {
    double d = rf_wrap(a[4] - a[5]);
    if (d > rf_half_pi)
        d -= rf_pi;
    else if (d < -rf_half_pi)
        d += rf_pi;
    const double c = std::cos(a[4]), s = std::sin(a[4]);
    r[0] = d;
    r[1] = (a[3] - a[1]) * c - (a[2] - a[0]) * s - a[6] * a[7];
    const double j0[8] = {0, 0, 0, 0, 1, -1, 0, 0};
    const double j1[8] = {s, -c, -s, c, -(a[3] - a[1]) * s - (a[2] - a[0]) * c, 0, -a[7], -a[6]};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 8, j1, sizeof j1);
    return 0;
}

int rf_row44(const double* a, int32_t, double* r, double* j) {
    if (std::fabs(a[3]) > rf_angle_limit)
        return NSKET_ST_ANGLE_RANGE;
    const double c = std::cos(a[3]), s = std::sin(a[3]);
    r[0] = a[1] - a[0] - a[2] * c;
    const double jj[4] = {-1, 1, -c, a[2] * s};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row45(const double* a, int32_t, double* r, double* j) {
    if (std::fabs(a[3]) > rf_angle_limit)
        return NSKET_ST_ANGLE_RANGE;
    const double c = std::cos(a[3]), s = std::sin(a[3]);
    r[0] = a[1] - a[0] - a[2] * s;
    const double jj[4] = {-1, 1, -s, -a[2] * c};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

int rf_row52(const double* a, int32_t, double* r, double* j) {
    const double c = std::cos(a[8]), sn = std::sin(a[8]);
    const double sc = a[9], k = a[10];
    const double ex = a[6] - a[4], ey = a[7] - a[5];
    const double vx = ex, vy = k * ey;
    const double rx = c * vx - sn * vy, ry = sn * vx + c * vy;
    r[0] = a[2] - a[0] - sc * rx;
    r[1] = a[3] - a[1] - sc * ry;
    const double j0[11] = {-1,      0,           1,       0,   sc * c,      -sc * sn * k,
                           -sc * c, sc * sn * k, sc * ry, -rx, sc * sn * ey};
    const double j1[11] = {0,        -1,          0,        1,   sc * sn,     sc * c * k,
                           -sc * sn, -sc * c * k, -sc * rx, -ry, -sc * c * ey};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 11, j1, sizeof j1);
    return 0;
}

int rf_row55(const double* a, int32_t extra, double* r, double* j) {
    rf_row1(a, extra, r, j);
    r[0] = rf_wrap(r[0]);
    return 0;
}

int rf_row58(const double* a, int32_t, double* r, double* j) {
    const double ax = a[0], ay = a[1], bx = a[2], by = a[3], qx = a[4], qy = a[5];
    const double sx = ax + bx - 2 * qx, sy = ay + by - 2 * qy;
    const double m = std::hypot(sx, sy);
    const double rho = std::hypot(qx - ax, qy - ay);
    rf_zero(j, 16);
    if (m < rf_tiny || rho * m * m < rf_tiny) {
        r[0] = (a[5] - a[1]) + a[4] - a[6];
        r[1] = -(a[4] - a[0]) + a[5] - a[7];
        j[1] = -1;
        j[4] = 1;
        j[5] = 1;
        j[6] = -1;
        j[8 + 0] = 1;
        j[8 + 4] = -1;
        j[8 + 5] = 1;
        j[8 + 7] = -1;
        return 0;
    }
    const double cross = (qx - ax) * (by - ay) - (qy - ay) * (bx - ax);
    const double sigma = cross > 0 ? -1.0 : (cross < 0 ? 1.0 : 0.0);
    const double u[2] = {sx / m, sy / m};
    r[0] = qx + sigma * rho * u[0] - a[6];
    r[1] = qy + sigma * rho * u[1] - a[7];
    // (I - u u^T) / m, and the gradients of rho.
    double p[2][2];
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            p[i][k] = ((i == k ? 1.0 : 0.0) - u[i] * u[k]) / m;
    const double drho_a[2] = {(ax - qx) / rho, (ay - qy) / rho};
    for (int i = 0; i < 2; ++i) {
        double* row = j + 8 * i;
        for (int k = 0; k < 2; ++k) {
            row[0 + k] = sigma * (u[i] * drho_a[k] + rho * p[i][k]);
            row[2 + k] = sigma * rho * p[i][k];
            row[4 + k] = (i == k ? 1.0 : 0.0) + sigma * (-u[i] * drho_a[k] - 2.0 * rho * p[i][k]);
            row[6 + k] = i == k ? -1.0 : 0.0;
        }
    }
    return 0;
}

// ---- Rows on a sketch entity ----------------------------------------------------------------

// Rows 9 and 46: E(t) - P.
int rf_pnt_on(const double* a, int32_t seg, double* r, double* j, rf_source source,
              const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], source, routine, &e);
    if (status != 0)
        return status;
    r[0] = e.p[0] - a[0];
    r[1] = e.p[1] - a[1];
    const double jj[6] = {-1, 0, e.d1[0], 0, -1, e.d1[1]};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

// Tangent coordinate (P - E(t)).E'(t) into r, gradient over (x, y, t) into g.
void rf_tan_coord(const double* pnt, const rf_jet& e, double* r, double* g) {
    const double wx = pnt[0] - e.p[0], wy = pnt[1] - e.p[1];
    *r = wx * e.d1[0] + wy * e.d1[1];
    g[0] = e.d1[0];
    g[1] = e.d1[1];
    g[2] = -(e.d1[0] * e.d1[0] + e.d1[1] * e.d1[1]) + wx * e.d2[0] + wy * e.d2[1];
}

// Normal coordinate (P - E(t)).N(t) - k |E'(t)| with k = h1 h2: gradient over (x, y, t, h1, h2).
void rf_norm_coord(const double* pnt, const rf_jet& e, double h1, double h2, double* r, double* g) {
    const double wx = pnt[0] - e.p[0], wy = pnt[1] - e.p[1];
    const double nx = -e.d1[1], ny = e.d1[0];
    const double len = std::hypot(e.d1[0], e.d1[1]);
    *r = wx * nx + wy * ny - h1 * h2 * len;
    const double dlen = len > 0 ? (e.d1[0] * e.d2[0] + e.d1[1] * e.d2[1]) / len : 0.0;
    g[0] = nx;
    g[1] = ny;
    // d/dt of (W.N): -E'.N (zero) + W.N'.
    g[2] = wx * -e.d2[1] + wy * e.d2[0] - h1 * h2 * dlen;
    g[3] = -h2 * len;
    g[4] = -h1 * len;
}

int rf_tan_row(const double* a, int32_t seg, double* r, double* j, rf_source source,
               const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], source, routine, &e);
    if (status != 0)
        return status;
    double g[3];
    rf_tan_coord(a, e, r, g);
    const double jj[5] = {g[0], g[1], g[2], 0, 0};
    std::memcpy(j, jj, sizeof jj);
    return 0;
}

bool rf_bad_derivative(const rf_jet& e, int32_t seg, rf_source source, const char* routine) {
    if (e.d1[0] != 0.0 || e.d1[1] != 0.0)
        return false;
    if (source == RF_SPLINE)
        dbg_err_crash(routine, "Bad spline %ld, bailing out", static_cast<long>(seg));
    else
        dbg_err_crash(routine, "Bad sketcher train entity");
    return true;
}

int rf_norm_row(const double* a, int32_t seg, double* r, double* j, rf_source source,
                const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], source, routine, &e);
    if (status != 0)
        return status;
    if (rf_bad_derivative(e, seg, source, routine))
        return NSKET_ST_FAILED;
    double g[5];
    rf_norm_coord(a, e, a[3], a[4], r, g);
    std::memcpy(j, g, sizeof g);
    return 0;
}

// Rows 28 and 49: both coordinates; the height is a[4] a[5].
int rf_coord_row(const double* a, int32_t seg, double* r, double* j, rf_source source,
                 const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], source, routine, &e);
    if (status != 0)
        return status;
    if (rf_bad_derivative(e, seg, source, routine))
        return NSKET_ST_FAILED;
    double gt[3], gn[5];
    rf_tan_coord(a, e, &r[0], gt);
    rf_norm_coord(a, e, a[4], a[5], &r[1], gn);
    const double j0[7] = {gt[0], gt[1], gt[2], 0, 0, 0, 0};
    const double j1[7] = {gn[0], gn[1], gn[2], 0, gn[3], gn[4], 0};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 7, j1, sizeof j1);
    return 0;
}

// Row 22: an arc centred at P touches the curve at t.
int rf_row22(const double* a, int32_t seg, double* r, double* j) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], RF_SPLINE, "nsket_aoc_tan_spline_fcn", &e);
    if (status != 0)
        return status;
    double gt[3], gn[5];
    rf_tan_coord(a, e, &r[0], gt);
    rf_norm_coord(a, e, a[3], a[4], &r[1], gn);
    const double j0[5] = {gt[0], gt[1], gt[2], 0, 0};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 5, gn, sizeof gn);
    return 0;
}

// Rows 25 and 50: a[0] minus the angle of E'(a[1]).
int rf_tan_angle(const double* a, int32_t seg, double* r, double* j, rf_source source,
                 const char* routine) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[1], source, routine, &e);
    if (status != 0)
        return status;
    const double len2 = e.d1[0] * e.d1[0] + e.d1[1] * e.d1[1];
    r[0] = rf_wrap(a[0] - std::atan2(e.d1[1], e.d1[0]));
    j[0] = 1.0;
    j[1] = len2 > 0 ? (e.d2[0] * e.d1[1] - e.d2[1] * e.d1[0]) / len2 : 0.0;
    return 0;
}

// ---- Rows on a rigid control curve ----------------------------------------------------------

struct rf_ctrl {
    double f[3];  // point in the curve's own frame
    double f1[3]; // first derivative
    double f2[3]; // second derivative
};

int rf_ctrl_eval(int32_t seg, double t, const char* routine, rf_ctrl* out) {
    sec_entity* crv = nullptr;
    if (get_shadow_ent_by_segid(seg, &crv) != 0 || crv == nullptr ||
        eval_sket_rg_ctrl_crv_in_frame(crv, t, out->f, out->f1, out->f2) != 0) {
        dbg_err_crash(routine, "Couldn't get rigid entity");
        return NSKET_ST_FAILED;
    }
    return 0;
}

// Rotation of (x, y) by angle (c, s).
void rf_rot(double c, double s, double x, double y, double* out) {
    out[0] = c * x - s * y;
    out[1] = s * x + c * y;
}

int rf_row53(const double* a, int32_t seg, double* r, double* j) {
    rf_ctrl k{};
    const int status = rf_ctrl_eval(seg, a[3], "nsket_pnt_on_ctrl_curve_fcn", &k);
    if (status != 0)
        return status;
    const double c = std::cos(a[2]), s = std::sin(a[2]);
    const double gx = k.f[0], gy = a[6] * k.f[1];
    double q[2], dq_rot[2], dq_t[2];
    rf_rot(c, s, gx, gy, q);
    rf_rot(-s, c, gx, gy, dq_rot);
    rf_rot(c, s, k.f1[0], a[6] * k.f1[1], dq_t);
    r[0] = a[0] + q[0] - a[4];
    r[1] = a[1] + q[1] - a[5];
    const double j0[7] = {1, 0, dq_rot[0], dq_t[0], -1, 0, 0};
    const double j1[7] = {0, 1, dq_rot[1], dq_t[1], 0, -1, 0};
    std::memcpy(j, j0, sizeof j0);
    std::memcpy(j + 7, j1, sizeof j1);
    return 0;
}

int rf_row59(const double* a, int32_t seg, double* r, double* j) {
    rf_ctrl k{};
    const int status = rf_ctrl_eval(seg, a[1], "nsket_ctrl_crv_tan_ang_fcn", &k);
    if (status != 0)
        return status;
    const double gx = k.f1[0], gy = a[4] * k.f1[1];
    const double hx = k.f2[0], hy = a[4] * k.f2[1];
    const double len2 = gx * gx + gy * gy;
    r[0] = rf_wrap(a[2] - a[0] - std::atan2(gy, gx) - a[3]);
    rf_zero(j, 5);
    j[0] = -1.0;
    j[1] = len2 > 0 ? -(gx * hy - gy * hx) / len2 : 0.0;
    j[2] = 1.0;
    return 0;
}

int rf_row60(const double* a, int32_t seg, double* r, double* j) {
    static const char* routine = "nsket_normal_to_ctrl_crv_fcn";
    rf_ctrl k{};
    rf_zero(j, 8);
    j[6] = -rf_half_pi;
    const int status = rf_ctrl_eval(seg, a[3], routine, &k);
    if (status != 0) {
        r[0] = 0.0;
        return status;
    }
    const double c = std::cos(a[2]), s = std::sin(a[2]);
    const double gx = k.f[0], gy = a[7] * k.f[1];
    const double g1x = k.f1[0], g1y = a[7] * k.f1[1];
    const double g2x = k.f2[0], g2y = a[7] * k.f2[1];
    double q[2], q1[2], q_rot[2];
    rf_rot(c, s, gx, gy, q);
    rf_rot(c, s, g1x, g1y, q1);
    rf_rot(-s, c, gx, gy, q_rot);
    const double wx = a[4] - a[0] - q[0], wy = a[5] - a[1] - q[1];
    const double w2 = wx * wx + wy * wy, d2 = q1[0] * q1[0] + q1[1] * q1[1];
    if (w2 < rf_tiny || d2 < rf_tiny) {
        dbg_err_crash(routine, w2 < rf_tiny ? "Degenerate vector" : "Bad rg_control entity");
        r[0] = 0.0;
        return NSKET_ST_FAILED;
    }
    r[0] = rf_wrap(std::atan2(wy, wx) - a[2] - std::atan2(g1y, g1x) - a[6] * rf_half_pi);
    // d(angle W)/dx = (wx dwy - wy dwx) / |W|^2.
    auto dphi = [wx, wy, w2](double dwx, double dwy) { return (wx * dwy - wy * dwx) / w2; };
    j[0] = dphi(-1, 0);
    j[1] = dphi(0, -1);
    j[2] = dphi(-q_rot[0], -q_rot[1]) - 1.0;
    j[3] = dphi(-q1[0], -q1[1]) - (g1x * g2y - g1y * g2x) / (g1x * g1x + g1y * g1y);
    j[4] = dphi(1, 0);
    j[5] = dphi(0, 1);
    return 0;
}

// Row 56: angle of P1 - T(a[2]) minus the angle of T'(a[2]) minus a[3] pi/2.
int rf_row56(const double* a, int32_t seg, double* r, double* j) {
    static const char* routine = "nsket_normal_to_train_fcn";
    rf_zero(j, 4);
    j[3] = -rf_half_pi;
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], RF_TRAIN, routine, &e);
    if (status != 0) {
        r[0] = 0.0;
        return status;
    }
    const double wx = a[0] - e.p[0], wy = a[1] - e.p[1];
    const double w2 = wx * wx + wy * wy, d2 = e.d1[0] * e.d1[0] + e.d1[1] * e.d1[1];
    if (w2 < rf_tiny || d2 < rf_tiny) {
        dbg_err_crash(routine, w2 < rf_tiny ? "Degenerate vector" : "Bad train entity");
        r[0] = 0.0;
        return NSKET_ST_FAILED;
    }
    r[0] = rf_wrap(std::atan2(wy, wx) - std::atan2(e.d1[1], e.d1[0]) - a[3] * rf_half_pi);
    j[0] = -wy / w2;
    j[1] = wx / w2;
    j[2] = (wy * e.d1[0] - wx * e.d1[1]) / w2 - (e.d1[0] * e.d2[1] - e.d1[1] * e.d2[0]) / d2;
    return 0;
}

// Row 57: distance from P1 to T(a[2]) minus a[3].
int rf_row57(const double* a, int32_t seg, double* r, double* j) {
    rf_jet e{};
    const int status = rf_eval_segment(seg, a[2], RF_TRAIN, "nsket_dist_to_train_pnt_fcn", &e);
    if (status != 0)
        return status;
    const double wx = a[0] - e.p[0], wy = a[1] - e.p[1];
    const double len = std::hypot(wx, wy);
    r[0] = len - a[3];
    rf_zero(j, 4);
    if (len >= rf_tiny) {
        j[0] = wx / len;
        j[1] = wy / len;
        j[2] = -(wx * e.d1[0] + wy * e.d1[1]) / len;
    }
    j[3] = -1.0;
    return 0;
}

const nsket_fcn_row rf_table[NSKET_FCN_COUNT] = {
    {rf_row0, 6, 2, 1, 0},
    {rf_row1, 8, 1, 1, 0},
    {rf_row2, 2, 1, 1, 0},
    {rf_row3, 3, 1, 1, 0},
    {rf_row4, 5, 1, 0, 0},
    {rf_row5, 3, 1, 0, 0},
    {rf_row6, 5, 1, 1, 0},
    {rf_row7, 7, 1, 1, 0},
    {rf_row8, 12, 1, 1, 0},
    {nsket_pnt_on_spline_fcn, 3, 2, 1, 1},
    {rf_row10, 7, 2, 1, 0},
    {rf_row11, 9, 2, 1, 0},
    {rf_row12, 9, 1, 1, 0},
    {rf_row13, 3, 1, 1, 0},
    {rf_row14, 4, 1, 1, 0},
    {rf_row15, 6, 1, 0, 0},
    {rf_row16, 4, 1, 0, 0},
    {rf_row17, 6, 1, 1, 0},
    {rf_row18, 8, 1, 1, 0},
    {rf_row19, 13, 1, 1, 0},
    {rf_row20, 9, 2, 1, 0},
    {rf_row21, 6, 1, 1, 0},
    {nsket_aoc_tan_spline_fcn, 5, 2, 2, 1},
    {nsket_pnt_spline_tan_coord_fcn, 5, 1, 2, 1},
    {nsket_pnt_spl_norm_coord_fcn, 5, 1, 2, 1},
    {nsket_spl_tan_angle_fcn, 2, 1, 0, 1},
    {rf_row26, 9, 2, 1, 0},
    {rf_row27, 8, 2, 1, 0},
    {nsket_pnt_spl_coord_fcn, 7, 2, 2, 1},
    {rf_row29, 6, 0, 0, 0},
    {rf_row30, 4, 1, 2, 0},
    {rf_row31, 4, 2, 1, 0},
    {rf_row32, NSKET_ANY_ARGS, 1, 1, 1},
    {rf_row33, 9, 1, 1, 0},
    {rf_row34, 6, 1, 2, 0},
    {rf_row35, 9, 2, 1, 0},
    {rf_row31, 4, 2, 1, 0},
    {rf_row37, 5, 1, 1, 0},
    {rf_row38, 7, 1, 0, 0},
    {rf_row39, 11, 1, -2, 0},
    {rf_row40, 8, 1, -1, 0},
    {rf_row41, 8, 1, 0, 1},
    {rf_row42, 3, 1, 1, 0},
    {rf_row43, 8, 2, 1, 0},
    {rf_row44, 4, 1, 1, 0},
    {rf_row45, 4, 1, 1, 0},
    {nsket_pnt_on_train_fcn, 3, 2, 1, 1},
    {nsket_pnt_train_tan_coord_fcn, 5, 1, 2, 1},
    {nsket_pnt_train_norm_coord_fcn, 5, 1, 2, 1},
    {nsket_pnt_train_coord_fcn, 7, 2, 2, 1},
    {nsket_train_tan_angle_fcn, 2, 1, 0, 1},
    {nsket_ell_train_tan_fcn, 8, 1, 0, 1},
    {rf_row52, 11, 2, 1, 0},
    {nsket_pnt_on_ctrl_curve_fcn, 7, 2, 1, 1},
    {rf_row2, 2, 1, 0, 0},
    {rf_row55, 8, 1, 0, 0},
    {nsket_normal_to_train_fcn, 4, 1, 0, 1},
    {nsket_dist_to_train_pnt_fcn, 4, 1, 1, 1},
    {rf_row58, 8, 2, 1, 0},
    {nsket_ctrl_crv_tan_ang_fcn, 5, 1, 0, 1},
    {nsket_normal_to_ctrl_crv_fcn, 8, 1, 0, 1},
};

} // namespace

extern "C" {

const nsket_fcn_row* nsket_relation_row(int32_t fcn_id) {
    if (fcn_id < 0 || fcn_id >= NSKET_FCN_COUNT)
        return nullptr;
    return &rf_table[fcn_id];
}

int32_t nsket_relation_arg_count(int32_t fcn_id) {
    const nsket_fcn_row* row = nsket_relation_row(fcn_id);
    return row != nullptr ? row->num_args : -2;
}

int nsket_pnt_on_spline_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_pnt_on(a, seg, r, j, RF_SPLINE, "nsket_pnt_on_spline_fcn");
}
int nsket_aoc_tan_spline_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row22(a, seg, r, j);
}
int nsket_pnt_spline_tan_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_tan_row(a, seg, r, j, RF_SPLINE, "nsket_pnt_spline_tan_coord_fcn");
}
int nsket_pnt_spl_norm_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_norm_row(a, seg, r, j, RF_SPLINE, "nsket_pnt_spl_norm_coord_fcn");
}
int nsket_spl_tan_angle_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_tan_angle(a, seg, r, j, RF_SPLINE, "nsket_spl_tan_angle_fcn");
}
int nsket_pnt_spl_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_coord_row(a, seg, r, j, RF_SPLINE, "nsket_pnt_spl_coord_fcn");
}
int nsket_pnt_on_train_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_pnt_on(a, seg, r, j, RF_TRAIN, "nsket_pnt_on_train_fcn");
}
int nsket_pnt_train_tan_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_tan_row(a, seg, r, j, RF_TRAIN, "nsket_pnt_train_tan_coord_fcn");
}
int nsket_pnt_train_norm_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_norm_row(a, seg, r, j, RF_TRAIN, "nsket_pnt_train_norm_coord_fcn");
}
int nsket_pnt_train_coord_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_coord_row(a, seg, r, j, RF_TRAIN, "nsket_pnt_train_coord_fcn");
}
int nsket_train_tan_angle_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_tan_angle(a, seg, r, j, RF_TRAIN, "nsket_train_tan_angle_fcn");
}
int nsket_ell_train_tan_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_ell_tan(a, seg, r, j, RF_TRAIN, "nsket_ell_train_tan_fcn");
}
int nsket_pnt_on_ctrl_curve_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row53(a, seg, r, j);
}
int nsket_normal_to_train_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row56(a, seg, r, j);
}
int nsket_dist_to_train_pnt_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row57(a, seg, r, j);
}
int nsket_ctrl_crv_tan_ang_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row59(a, seg, r, j);
}
int nsket_normal_to_ctrl_crv_fcn(const double* a, int32_t seg, double* r, double* j) {
    return rf_row60(a, seg, r, j);
}

} // extern "C"
