// Natural domains of the surface types and the extension limits of their spline data.
#include <geometry/geom_domain.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_degenerate.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_length.h>
#include <sectools/sec_entity.h>
#include <spline/bsplsrf_iso.h>
#include <spline/splsrf_arrays.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <algorithm>
#include <cmath>

namespace {
// Compatibility fixes.
constexpr int32_t FIX_EXT_LIMIT_MACHINE = 4525; // the corrected end limit of a curved end
constexpr int32_t FIX_SPLSRF_EXT_DIR = 4388;    // iso splines cut the margins across them
// pi squared as the limit formula takes it.
constexpr double GD_PI_SQR = 9.869604401089358;
// The width of a straight end: the largest double below 1e18.
constexpr double GD_STRAIGHT_W = 9.999999999999999e17;
constexpr double GD_EPS = 1e-9;
// A fillet margin below this is dropped.
constexpr double GD_MIN_FILLET_MARGIN = 0.0001;

int32_t gd_count(const void* holder_value) {
    return holder_value ? xar_count(&holder_value) : 0;
}

// The limit at one end (0 start, 1 end).
double gd_end_limit(const sec_entity* curve, int end, double x, double A, double eps) {
    double p[3], d1[3], d2[3];
    if (eval_section_entity_limit(curve, end, end == 0 ? -1 : 1, p, d1, d2) != 0)
        return 0.0;
    double k = 0.0;
    if (calc_curvature(d1, d2, nullptr, &k) != 0)
        return 0.0;
    const double w = k > GD_EPS ? std::max(GD_PI_SQR * x * x * std::sqrt(2.0) / (4.0 * k * k), eps)
                                : GD_STRAIGHT_W;
    const double s1 = vector_length(d1), s2 = vector_length(d2);
    if (s2 < GD_EPS)
        return std::min(x, A / s1);
    if (isvecnor(d1, d2))
        return std::min({x, A / s1, std::sqrt(2.0 * w / s2)});
    const double b = dot(d1, d2);
    const double c0 = s1 * s1 / b, c = end == 0 ? c0 : -c0;
    double cand[2];
    if (cur_fix_is_on(FIX_EXT_LIMIT_MACHINE)) {
        const double F = (A / s1) / c0;
        if (std::fabs(F) < GD_EPS) {
            cand[0] = 2.0 * c - A / (2.0 * s1);
            cand[1] = A / (2.0 * s1);
        } else if (1.0 - F < -GD_EPS) {
            cand[0] = cand[1] = x;
        } else if (std::fabs(1.0 - F) <= GD_EPS) {
            cand[0] = cand[1] = c;
        } else {
            const double r = std::sqrt(1.0 - F);
            cand[0] = (1.0 + r) * c;
            cand[1] = (1.0 - r) * c;
        }
    } else {
        const double D = c * c - s1 * A / b;
        if (D < -GD_EPS) {
            cand[0] = cand[1] = x;
        } else {
            const double r = D < GD_EPS ? 0.0 : std::sqrt(std::max(D, 0.0));
            cand[0] = c + r;
            cand[1] = c - r;
        }
    }
    const double smaller = std::min(std::fabs(cand[0]), std::fabs(cand[1]));
    double lim = std::min(x, smaller);
    if (k > GD_EPS) {
        double n[3];
        lincom(1.0, d2, -b / (s1 * s1), d1, n);
        const double gamma = std::fabs(dot(d2, n)), nl = vector_length(n);
        if (lim * lim * gamma > 2.0 * w * nl)
            lim = std::sqrt(2.0 * w * nl / gamma);
    }
    return lim;
}

// Each limit of the curve for the wanted amount cuts the low and high margin of direction e.
void gd_cut(const sec_entity* curve, double want, int e, double margins[4]) {
    double lo = want, hi = want;
    spline_ext_limits(curve, &lo, &hi, want);
    margins[e] = std::min(margins[e], lo);
    margins[2 + e] = std::min(margins[2 + e], hi);
}

void gd_start_margins(double margins[4], const double want[2]) {
    margins[0] = margins[2] = want[0];
    margins[1] = margins[3] = want[1];
}
} // namespace

int get_geom_domain(const geom_record* srf, double box[4], int32_t flags[2]) {
    if (flags)
        flags[0] = flags[1] = 0;
    if (!srf || !box || !flags) {
        dbg_err_crash("get_geom_domain", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int32_t type = srf->geom_type;
    const srf_prim* p = srf->srf_prim_ptr;
    auto ends = [](const double* arr, double* lo, double* hi) {
        const int32_t n = gd_count(arr);
        if (n < 1)
            return false;
        *lo = arr[0];
        *hi = arr[n - 1];
        return true;
    };
    switch (type) {
    case COONS:
        box[0] = box[1] = 0.0;
        box[2] = box[3] = 1.0;
        flags[0] = flags[1] = 1;
        return K_OK;
    case SPLSRF:
    case CYL_SPLSRF:
    case SPLSRF2DER: {
        if (!p)
            return K_OK;
        const prim_splsrf& s = type == CYL_SPLSRF ? p->cyl_splsrf.splsrf : p->splsrf;
        flags[0] = ends(s.u_params, &box[0], &box[2]);
        flags[1] = ends(s.v_params, &box[1], &box[3]);
        return K_OK;
    }
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        if (!p)
            return K_OK;
        flags[0] = ends(p->b_splsrf.u_params, &box[0], &box[2]);
        flags[1] = ends(p->b_splsrf.v_params, &box[1], &box[3]);
        return K_OK;
    case FILLET_SRF:
    case SRF_REV:
        box[1] = 0.0;
        box[3] = 1.0;
        flags[1] = 1;
        return K_OK;
    case RULED_SRF:
    case TAB_CYL:
        box[0] = 0.0;
        box[2] = 1.0;
        flags[0] = 1;
        return K_OK;
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case FRGNSRF:
    case OFFSET_CONE:
        return K_OK;
    default:
        dbg_err_crash("get_geom_domain", "Unknown geom type %d", type);
        return K_OK;
    }
}

int b_splsrf_rational_limits(const geom_record* srf, double box[4]) {
    if (!srf || !box)
        return K_INVALID_INPUT;
    box[0] = box[1] = -GEOM_HUGE_LIMIT;
    box[2] = box[3] = GEOM_HUGE_LIMIT;
    if ((srf->geom_type != B_SPLSRF && srf->geom_type != HUGE_B_SPLSRF) || !srf->srf_prim_ptr)
        return K_OK;
    const prim_b_splsrf& b = srf->srf_prim_ptr->b_splsrf;
    if (!b.weights)
        return K_OK;
    for (int d = 0; d < 2; ++d) {
        if (b.degree[d] != 2)
            continue;
        double lim[2];
        if (b_splsrf_quad_limits(&b, d, lim, srf->geom_type == HUGE_B_SPLSRF) == K_OK) {
            box[d] = lim[0];
            box[2 + d] = lim[1];
        }
    }
    return K_OK;
}

int spline_ext_limits(const sec_entity* curve, double* start, double* end, double x) {
    if (!curve || !start || !end)
        return K_INVALID_INPUT;
    const int32_t code = curve->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_SPLINE && code != SEC_ENT_B_SPLINE) {
        *start = *end = x;
        return K_OK;
    }
    const double eps = get_part_eps();
    double len = 0.0, A = eps;
    if (ent_length(curve, &len) == 0 && std::isfinite(len))
        A = std::max(len * x, eps);
    *start = gd_end_limit(curve, 0, x, A, eps);
    *end = gd_end_limit(curve, 1, x, A, eps);
    return K_OK;
}

int splsrf_ext_limits(double margins[4], const prim_splsrf* data, const double want[2]) {
    if (!margins || !data || !want)
        return K_INVALID_INPUT;
    gd_start_margins(margins, want);
    sec_entity* iso = nullptr;
    if (alloc_entity(SEC_ENT_SPLINE, &iso) != K_OK)
        return K_OK;
    const int across = cur_fix_is_on(FIX_SPLSRF_EXT_DIR);
    const int32_t nu = gd_count(data->u_params), nv = gd_count(data->v_params);
    for (int q = 0; q < 2; ++q) {
        const int e = across ? 1 - q : q;
        const int32_t lines = q == 0 ? nu : nv;
        for (int32_t i = 0; i < lines; ++i) {
            if (splsrf_get_array_by_name(data, q, i, "i_points", iso) != 0)
                continue;
            if (degenerate_entity(iso, nullptr))
                continue;
            gd_cut(iso, want[e], e, margins);
        }
    }
    release_sec_entity(iso);
    return K_OK;
}

int b_splsrf_ext_limits(double margins[4], const prim_b_splsrf* data, int32_t type,
                        const double want[2]) {
    if (!margins || !data || !want)
        return K_INVALID_INPUT;
    gd_start_margins(margins, want);
    sec_entity* iso = nullptr;
    if (alloc_entity(SEC_ENT_B_SPLINE, &iso) != K_OK)
        return K_OK;
    const int across = cur_fix_is_on(FIX_SPLSRF_EXT_DIR);
    for (int q = 0; q < 2; ++q) {
        const int e = across ? 1 - q : q;
        const int32_t lines =
            gd_count(q == 0 ? data->u_params : data->v_params) - data->degree[q] - 1;
        for (int32_t i = 0; i < lines; ++i) {
            if (b_splsrf_iso_curve(data, type, i, q, iso) != K_OK)
                continue;
            if (degenerate_entity(iso, nullptr))
                continue;
            gd_cut(iso, want[e], e, margins);
        }
    }
    release_sec_entity(iso);
    return K_OK;
}

int fillet_ext_limits(const double want[2], const prim_fillet_srf* data, double margins[4]) {
    if (!margins || !data || !want || !data->pnt_spline || !data->ctr_spline || !data->tan_spline)
        return K_INVALID_INPUT;
    margins[0] = margins[2] = want[0];
    double lo[2], hi[2];
    spline_ext_limits(data->pnt_spline, &lo[0], &hi[0], want[1]);
    spline_ext_limits(data->ctr_spline, &lo[1], &hi[1], want[1]);
    margins[1] = std::min(lo[0], lo[1]);
    margins[3] = std::min(hi[0], hi[1]);
    for (int side = 0; side < 2; ++side) {
        double& m = margins[side == 0 ? 1 : 3];
        while (m > 0.0) {
            const double t = side == 0 ? -m : 1.0 + m;
            double p[3], c[3], tg[3], d[3];
            if (eval_section_entity(data->pnt_spline, t, p, nullptr, nullptr) != 0 ||
                eval_section_entity(data->ctr_spline, t, c, nullptr, nullptr) != 0 ||
                eval_section_entity(data->tan_spline, t, tg, nullptr, nullptr) != 0) {
                m = 0.0;
                break;
            }
            vsub3(p, c, d);
            if (isvecnor(d, tg))
                break;
            m *= 0.5;
            if (m < GD_MIN_FILLET_MARGIN)
                m = 0.0;
        }
    }
    return K_OK;
}

int cyl_splsrf_ext_limits(const prim_cyl_splsrf* data, double margins[4], const double want[2]) {
    if (!margins || !data || !want)
        return K_INVALID_INPUT;
    gd_start_margins(margins, want);
    sec_entity* iso = nullptr;
    if (alloc_entity(SEC_ENT_SPLINE, &iso) != K_OK)
        return K_OK;
    const prim_splsrf& s = data->splsrf;
    const int32_t nu = gd_count(s.u_params), nv = gd_count(s.v_params);
    for (int q = 0; q < 2; ++q) {
        const int32_t lines = q == 0 ? nu : nv;
        const int e = cur_fix_is_on(FIX_SPLSRF_EXT_DIR) ? 1 - q : q;
        for (int32_t i = 0; i < lines; ++i) {
            if (splsrf_get_array_by_name(&s, q, i, "i_points", iso) != 0)
                continue;
            double x = want[e];
            if (e == 0) {
                const auto* sp = reinterpret_cast<const sec_spline*>(iso);
                const int32_t n = gd_count(sp->params);
                if (n > 0) {
                    const double big = std::max(sp->params[0], sp->params[n - 1]);
                    if (big > GD_EPS)
                        x /= big;
                }
            }
            gd_cut(iso, x, e, margins);
        }
    }
    release_sec_entity(iso);
    return K_OK;
}
