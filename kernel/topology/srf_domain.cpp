// Definition domains of surfaces and the counts of their spline points.
//
// A curve parameter t runs over [0, 1]; a flipped curve's point at t is the unflipped point at
// 1 - t, so segments are found on the unflipped curve and mapped back. "side 1" asks for the
// segment that reaches to the right of the parameter, any other side for the one to its left; on a
// break the two differ.
#include <topology/srf_domain.h>

#include <geometry/frgnsrf.h>
#include <geometry/srf_placed.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/knot_span.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/uv_envelope.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Two breaks of a composite curve closer than this are one.
constexpr double SRF_JOINT_TOL = 1e-12;
// Knot values closer than this count once.
constexpr double SRF_KNOT_TOL = 1e-9;
// Compatibility fix: a B-spline surface counts its distinct knot values, not its knots.
constexpr int32_t FIX_DISTINCT_KNOT_COUNT = 3168;
// The parameter extension beyond an arc's end: 30 degrees, at most twice the arc.
constexpr double SRF_ARC_EXTENSION = 0.5235987755982988;
constexpr double SRF_MAX_EXTENSION = 2.0;
// Compatibility fix: a fillet's extension is measured in its spline's normalised parameter.
constexpr int32_t FIX_FILLET_EXT_NORMALISED = 428;
// The extension of the types that give none of their own.
constexpr double SRF_DEFAULT_EXTENSION = 0.1;

inline int32_t ent_code(const sec_entity* e) {
    return e->type & SEC_TYPE_CODE_MASK;
}

// The knots lo, hi of the span rule on [q0, q1] over a knot vector of degree p; false when the
// vector is too short for its degree.
bool knot_span_range(const double* k, int32_t m, int32_t p, double q0, double q1, double* lo,
                     double* hi) {
    if (!k || p < 0 || m < 2 * p + 2)
        return false;
    int32_t first = 0, second = 0;
    knot_interval_span(k, m, p, q0, q1, &first, &second);
    *lo = k[first + p];
    *hi = k[second];
    return true;
}

// The segment of an unflipped B-spline (code 19) or composite curve (code 41) around the curve
// parameter t; false for other curves.
bool unflipped_segment(const sec_entity* e, double t, int side, double range[2]) {
    if (ent_code(e) == SEC_ENT_B_SPLINE) {
        const sec_b_spline* b = reinterpret_cast<const sec_b_spline*>(e);
        const int32_t m = xar_count(&b->params);
        if (m < 2)
            return false;
        const double* k = b->params;
        const double k0 = k[0], span = k[m - 1] - k0;
        if (!(span > 0.0))
            return false;
        // The curve parameter is the knot value normalised to [0, 1].
        const double x = k0 + t * span;
        double lo, hi;
        if (!knot_span_range(k, m, b->degree, side == 1 ? x : k0, side == 1 ? k[m - 1] : x, &lo,
                             &hi))
            return false;
        range[0] = (lo - k0) / span;
        range[1] = (hi - k0) / span;
        return true;
    }
    if (ent_code(e) == SEC_ENT_COMPCRV) {
        const sec_compcrv* c = reinterpret_cast<const sec_compcrv*>(e);
        const int32_t n = xar_count(&c->comprefs);
        if (n < 1)
            return false;
        const double step = 1.0 / n;
        int32_t i = 0;
        double s = 0.0;
        while (i < n && !(s > t))
            s = static_cast<double>(++i) / n;
        range[0] = s - step;
        range[1] = s;
        // On a break the left side takes the segment before it, where there is one.
        if (side != 1 && std::fabs(step + t - s) < SRF_JOINT_TOL && i > 1) {
            range[0] = s - 2.0 * step;
            range[1] = s - step;
        }
        return true;
    }
    return false;
}

// The segment of a curve around its parameter t, in that parameter.
bool curve_segment(const sec_entity* e, double t, int side, double range[2]) {
    if (!e)
        return false;
    if (e->flip != -1)
        return unflipped_segment(e, t, side, range);
    double r[2];
    if (!unflipped_segment(e, 1.0 - t, side == 1 ? 0 : 1, r))
        return false;
    range[0] = 1.0 - r[1];
    range[1] = 1.0 - r[0];
    return true;
}

int32_t distinct_or_all(const double* params) {
    const int32_t n = xar_count(&params);
    if (cur_fix_is_on(FIX_DISTINCT_KNOT_COUNT))
        return num_dif_vals(params, n, SRF_KNOT_TOL);
    return n;
}

} // namespace

int entity_pnt_count(const sec_entity* entity) {
    if (!entity)
        return 0;
    switch (ent_code(entity)) {
    case SEC_ENT_SPLINE:
        return spline_point_count(entity);
    case SEC_ENT_B_SPLINE:
        return xar_count(&reinterpret_cast<const sec_b_spline*>(entity)->c_pnts);
    default:
        return 0;
    }
}

double sec_entity_end_speed_ratio(const sec_entity* entity, int end) {
    if (!entity)
        return SRF_DEFAULT_EXTENSION;
    switch (ent_code(entity)) {
    case SEC_ENT_LINE:
        return SRF_MAX_EXTENSION;
    case SEC_ENT_SPLINE: {
        // Two parameter steps of the end segment, as a fraction of the whole range.
        const double* q = reinterpret_cast<const sec_spline*>(entity)->params;
        const int32_t n = xar_count(&q);
        if (n < 2 || !(q[n - 1] - q[0] > 0.0))
            return SRF_DEFAULT_EXTENSION;
        const double segment = end == 0 ? q[1] - q[0] : q[n - 1] - q[n - 2];
        return 2.0 * segment / (q[n - 1] - q[0]);
    }
    case SEC_ENT_ARC_Z:
    case SEC_ENT_ELLIPSE: {
        const double t0 = ent_code(entity) == SEC_ENT_ARC_Z
                              ? reinterpret_cast<const sec_arc_z*>(entity)->t0
                              : reinterpret_cast<const sec_conic*>(entity)->t0;
        const double t1 = ent_code(entity) == SEC_ENT_ARC_Z
                              ? reinterpret_cast<const sec_arc_z*>(entity)->t1
                              : reinterpret_cast<const sec_conic*>(entity)->t1;
        const double sweep = t1 - t0;
        if (!(sweep > 0.0))
            return SRF_MAX_EXTENSION;
        return std::min(SRF_ARC_EXTENSION / sweep, SRF_MAX_EXTENSION);
    }
    default:
        return SRF_DEFAULT_EXTENSION;
    }
}

int get_definition_domain(const geom_record* srf, double x, int side, int index, double range[2]) {
    if (!srf || !range || (index != 0 && index != 1) ||
        (!srf->srf_prim_ptr && srf_prim_size(srf->geom_type) != 0)) {
        dbg_err_crash("get_definition_domain", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const int32_t type = srf->geom_type;
    const srf_prim* prim = srf->srf_prim_ptr;
    // The natural range: the curve parameter of the swept and ruled types, both directions of a
    // Coons patch, else the surface's own uv box.
    const bool unit = (type == TAB_CYL && index == 0) || (type == SRF_REV && index == 1) ||
                      (type == RULED_SRF && index == 0) || (type == FILLET_SRF && index == 1) ||
                      type == COONS;
    range[0] = unit ? 0.0 : srf->envlp[0][index];
    range[1] = unit ? 1.0 : srf->envlp[1][index];

    switch (type) {
    case SPLSRF:
    case CYL_SPLSRF: {
        const prim_splsrf& s = type == SPLSRF ? prim->splsrf : prim->cyl_splsrf.splsrf;
        const double* q = index == 0 ? s.u_params : s.v_params;
        const int32_t n = xar_count(&q);
        if (n > 0) {
            range[0] = q[0];
            range[1] = q[n - 1];
        }
        break;
    }
    case RULED_SRF:
        if (index == 0) {
            // Both curves must be smooth: the common part of their segments. A curve without
            // segments bounds nothing beyond the surface's v range.
            const prim_ruled_srf& r = prim->ruled_srf;
            double lo = -HUGE_VAL, hi = HUGE_VAL;
            for (const sec_entity* curve : {r.curve_1, r.curve_2}) {
                double segment[2];
                if (!curve_segment(curve, x, side, segment)) {
                    segment[0] = srf->envlp[0][1];
                    segment[1] = srf->envlp[1][1];
                }
                lo = std::max(lo, segment[0]);
                hi = std::min(hi, segment[1]);
            }
            range[0] = lo;
            range[1] = hi;
        }
        break;
    case SRF_REV:
        if (index == 1 && side != 0) {
            double segment[2];
            if (curve_segment(prim->srf_rev.curve, x, side, segment)) {
                range[0] = segment[0];
                range[1] = segment[1];
            }
        }
        break;
    case TAB_CYL:
        if (index == 0) {
            double segment[2];
            if (curve_segment(prim->tab_cyl.curve, x, side, segment)) {
                range[0] = segment[0];
                range[1] = segment[1];
            }
        }
        break;
    case B_SPLSRF: {
        const prim_b_splsrf& b = prim->b_splsrf;
        const double* k = index == 0 ? b.u_params : b.v_params;
        const int32_t m = xar_count(&k);
        if (m < 1)
            break;
        if (side == 0) {
            range[0] = k[0];
            range[1] = k[m - 1];
            break;
        }
        double lo, hi;
        if (knot_span_range(k, m, b.degree[index], side == 1 ? x : k[0], side == 1 ? k[m - 1] : x,
                            &lo, &hi)) {
            range[0] = lo;
            range[1] = hi;
        }
        break;
    }
    default:
        break;
    }
    return K_OK;
}

int srf_num_patches(const geom_record* srf, int32_t* count1, int32_t* count2) {
    if (!srf || !count1 || !count2 || (!srf->srf_prim_ptr && srf_prim_size(srf->geom_type) != 0)) {
        dbg_err_crash("srf_num_patches", "NULL pointer");
        return K_INVALID_INPUT;
    }
    *count1 = 0;
    *count2 = 0;
    const srf_prim* prim = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case COONS: {
        const prim_coons& c = prim->coons;
        *count1 = std::max(entity_pnt_count(c.p_le_ent), entity_pnt_count(c.p_ri_ent));
        *count2 = std::max(entity_pnt_count(c.p_dn_ent), entity_pnt_count(c.p_up_ent));
        break;
    }
    case SPLSRF:
    case CYL_SPLSRF: {
        const prim_splsrf& s = srf->geom_type == SPLSRF ? prim->splsrf : prim->cyl_splsrf.splsrf;
        *count1 = xar_count(&s.u_params);
        *count2 = xar_count(&s.v_params);
        break;
    }
    case FILLET_SRF:
        *count2 = entity_pnt_count(prim->fillet_srf.pnt_spline);
        break;
    case RULED_SRF:
        *count1 = std::max(entity_pnt_count(prim->ruled_srf.curve_1),
                           entity_pnt_count(prim->ruled_srf.curve_2));
        break;
    case SRF_REV:
        *count2 = entity_pnt_count(prim->srf_rev.curve);
        break;
    case TAB_CYL:
        *count1 = entity_pnt_count(prim->tab_cyl.curve);
        break;
    case B_SPLSRF:
        *count1 = distinct_or_all(prim->b_splsrf.u_params);
        *count2 = distinct_or_all(prim->b_splsrf.v_params);
        break;
    case FRGNSRF:
        // The counts of a foreign surface come from the host function of its kind.
        frgnsrf_num_params(srf, count1, count2);
        break;
    default:
        break;
    }
    return K_OK;
}

int envlp_from_other_srf(const geom_record* source, geom_record* target) {
    if (!source || !target || !target->srf_prim_ptr) {
        dbg_err_crash("envlp_from_other_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    switch (target->geom_type) {
    case CYLINDER:
        (void)project_outline_on_srf(&source->outline[0][0], target);
        return 0;
    case FILLET_SRF: {
        // Two parameter steps beyond each end of the point spline.
        const sec_entity* e = target->srf_prim_ptr->fillet_srf.pnt_spline;
        if (!e || ent_code(e) != SEC_ENT_SPLINE)
            return 1;
        const double* q = reinterpret_cast<const sec_spline*>(e)->params;
        const int32_t n = xar_count(&q);
        if (n < 2)
            return 1;
        double w = 1.0;
        if (cur_fix_is_on(FIX_FILLET_EXT_NORMALISED))
            w = q[n - 1] - q[0];
        if (!(w > 0.0))
            return 1;
        const double umin = target->envlp[0][0];
        const double end[2] = {umin, (3.0 * q[n - 1] - 2.0 * q[n - 2]) / w};
        const double start[2] = {umin, (3.0 * q[0] - 2.0 * q[1]) / w};
        add_uv_to_envlp(target, end);
        add_uv_to_envlp(target, start);
        return 0;
    }
    case RULED_SRF: {
        const prim_ruled_srf& r = target->srf_prim_ptr->ruled_srf;
        const double before = std::min(sec_entity_end_speed_ratio(r.curve_1, 0),
                                       sec_entity_end_speed_ratio(r.curve_2, 0));
        const double after = std::min(sec_entity_end_speed_ratio(r.curve_1, 1),
                                      sec_entity_end_speed_ratio(r.curve_2, 1));
        const double lo[2] = {-before, target->envlp[0][1]};
        const double hi[2] = {1.0 + after, target->envlp[1][1]};
        add_uv_to_envlp(target, lo);
        add_uv_to_envlp(target, hi);
        return 0;
    }
    default:
        return 1;
    }
}
