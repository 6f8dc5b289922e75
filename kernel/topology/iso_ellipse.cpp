// Elliptic iso-lines: the ellipse between the two boundary curves of a ruled surface, and the
// ellipse of an iso-line of a ruled surface, a tabulated cylinder or a surface of revolution.
#include <topology/edge_iso.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kEllFixNewMiddle = 3118; // "New way of middle ellipse computing"
constexpr double kEllEndParTol = 1e-9;
constexpr double kEllSpanTol = 0.0014;

struct ell_frame {
    double x[3], y[3], c[3];
    double r1, r2, t0, t1;
};

bool ell_conic_frame(const sec_entity* e, ell_frame* f) {
    const tal_func fn = tal_call(CONIC_ENTITY_FRAME_NAME);
    if (e == nullptr || fn == nullptr || fn == tal_call_get_default())
        return false;
    return reinterpret_cast<conic_entity_frame_fn>(fn)(f->y, e, f->x, f->c, &f->r1, &f->r2, &f->t0,
                                                       &f->t1) == 1;
}

bool ell_unit(double* a) {
    const double l = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(l > 0.0))
        return false;
    for (int i = 0; i < 3; ++i)
        a[i] /= l;
    return true;
}

// A new ellipse entity from a frame, with its end points evaluated; null when it cannot be made.
sec_entity* ell_make(const ell_frame& f, int32_t flip) {
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_ELLIPSE, &e) != K_OK || e == nullptr)
        return nullptr;
    auto* c = reinterpret_cast<sec_conic*>(e);
    c->flip = flip;
    c->c1 = f.r1;
    c->c2 = f.r2;
    c->t0 = f.t0;
    c->t1 = f.t1;
    double z[3];
    cross(f.x, f.y, z);
    (void)ell_unit(z);
    // The conic's frame holds its axes as columns, as its evaluator reads them.
    put_vectors(c->local_sys, f.x, f.y, z, f.c);
    if (eval_section_entity(e, 0.0, c->end1, nullptr, nullptr) != K_OK ||
        eval_section_entity(e, 1.0, c->end2, nullptr, nullptr) != K_OK) {
        release_sec_entity(e);
        return nullptr;
    }
    return e;
}

// The data of an ellipse entity (type 30) in local coordinates, shifted by `lift` along local z,
// turned by `angle` about it, then placed by the surface's system (axes as columns).
bool ell_data_placed(const sec_entity* e, const double (*sys)[3], double lift, double angle,
                     iso_ellipse_data* out) {
    if (e == nullptr || get_entity_type(e) != SEC_ENT_ELLIPSE)
        return false;
    const auto* c = reinterpret_cast<const sec_conic*>(e);
    const double ca = cos(angle), sa = sin(angle);
    auto turn = [&](const double* v, double* w) {
        w[0] = ca * v[0] - sa * v[1];
        w[1] = sa * v[0] + ca * v[1];
        w[2] = v[2];
    };
    auto place_vec = [&](const double* v, double* w) {
        for (int i = 0; i < 3; ++i)
            w[i] = sys[i][0] * v[0] + sys[i][1] * v[1] + sys[i][2] * v[2];
    };
    double centre[3], ex[3], ey[3];
    get_vectors(c->local_sys, ex, ey, nullptr, centre);
    centre[2] += lift;
    double t[3];
    turn(centre, t);
    place_vec(t, out->centre);
    for (int i = 0; i < 3; ++i)
        out->centre[i] += sys[3][i];
    turn(ex, t);
    place_vec(t, out->x_axis);
    turn(ey, t);
    place_vec(t, out->y_axis);
    out->r1 = c->c1;
    out->r2 = c->c2;
    out->start = c->t0;
    out->end = c->t1;
    return ell_unit(out->x_axis) && ell_unit(out->y_axis);
}

} // namespace

int fillet_middle_ellipse(const geom_record* srf, double x, sec_entity** out) {
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (srf == nullptr || srf->geom_type != RULED_SRF || srf->srf_prim_ptr == nullptr || isnan(x))
        return 0;
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    const sec_entity* a = r.curve_1;
    const sec_entity* b = r.curve_2;
    if (a == nullptr || b == nullptr)
        return 0;
    const double h = r.height;
    const bool a_point = get_entity_type(a) == SEC_ENT_POINT;
    const bool b_point = get_entity_type(b) == SEC_ENT_POINT;
    if (a_point != b_point) {
        // A cone-like blend from a point to a conic: the conic scaled about the point.
        const auto* pt = reinterpret_cast<const sec_point*>(a_point ? a : b);
        ell_frame e;
        if (!ell_conic_frame(a_point ? b : a, &e))
            return 0;
        double p[3] = {pt->pnt[0], pt->pnt[1], pt->pnt[2]};
        if (a_point)
            e.c[2] += h; // the second boundary is raised by the surface's offset
        else
            p[2] += h;
        const double f = a_point ? x : 1.0 - x;
        ell_frame m = e;
        m.r1 = f * e.r1;
        m.r2 = f * e.r2;
        for (int i = 0; i < 3; ++i)
            m.c[i] = f * e.c[i] + (1.0 - f) * p[i];
        *out = ell_make(m, pt->flip);
        return *out != nullptr ? 1 : 0;
    }
    if (a_point)
        return 0;
    if (cur_fix_is_on(kEllFixNewMiddle)) {
        const tal_func fn = tal_call(IS_MIDDLE_ELL_NAME);
        if (fn == nullptr || fn == tal_call_get_default())
            return 0;
        sec_entity* e = nullptr;
        if (alloc_entity(SEC_ENT_ELLIPSE, &e) != K_OK || e == nullptr)
            return 0;
        if (reinterpret_cast<is_middle_ell_fn>(fn)(a, b, e, x, h) != 1) {
            release_sec_entity(e);
            return 0;
        }
        *out = e;
        return 1;
    }
    // Two conics in parallel planes with the same span and proportional radii blend linearly.
    ell_frame fa, fb;
    if (!ell_conic_frame(a, &fa) || !ell_conic_frame(b, &fb))
        return 0;
    fb.c[2] += h;
    double na[3], nb[3];
    cross(fa.x, fa.y, na);
    cross(fb.x, fb.y, nb);
    if (isvecpar(na, nb) == 0)
        return 0;
    if ((fa.t1 - fa.t0) - (fb.t1 - fb.t0) > kEllSpanTol)
        return 0;
    const double e = 0.1 * get_model_eps();
    if (fa.r1 * fb.r2 - fa.r2 * fb.r1 > e * e)
        return 0;
    ell_frame m;
    for (int i = 0; i < 3; ++i) {
        m.c[i] = (1.0 - x) * fa.c[i] + x * fb.c[i];
        m.x[i] = (1.0 - x) * fa.x[i] + x * fb.x[i];
        m.y[i] = (1.0 - x) * fa.y[i] + x * fb.y[i];
    }
    if (!ell_unit(m.x) || !ell_unit(m.y))
        return 0;
    m.r1 = (1.0 - x) * fa.r1 + x * fb.r1;
    m.r2 = (1.0 - x) * fa.r2 + x * fb.r2;
    m.t0 = (1.0 - x) * fa.t0 + x * fb.t0;
    m.t1 = (1.0 - x) * fa.t1 + x * fb.t1;
    const int32_t flip = reinterpret_cast<const sec_conic*>(b)->flip;
    *out = get_entity_type(b) == SEC_ENT_ELLIPSE ? ell_make(m, flip) : ell_make(m, 0);
    return *out != nullptr ? 1 : 0;
}

int isoline_ellipse(const geom_record* srf, double x, int ruled, iso_ellipse_data* out) {
    if (srf == nullptr || out == nullptr || srf->srf_prim_ptr == nullptr || isnan(x))
        return 0;
    const srf_prim* p = srf->srf_prim_ptr;
    if (ruled && srf->geom_type == RULED_SRF) {
        const prim_ruled_srf& r = p->ruled_srf;
        if (fabs(x) <= kEllEndParTol)
            return ell_data_placed(r.curve_1, r.local_sys, 0.0, 0.0, out) ? 1 : 0;
        if (fabs(x - 1.0) <= kEllEndParTol)
            return ell_data_placed(r.curve_2, r.local_sys, r.height, 0.0, out) ? 1 : 0;
        sec_entity* e = nullptr;
        if (fillet_middle_ellipse(srf, x, &e) != 1)
            return 0;
        const bool ok = ell_data_placed(e, r.local_sys, 0.0, 0.0, out);
        release_sec_entity(e);
        return ok ? 1 : 0;
    }
    if (!ruled && srf->geom_type == SRF_REV)
        return ell_data_placed(p->srf_rev.curve, p->srf_rev.local_sys, 0.0, x, out) ? 1 : 0;
    if (ruled && srf->geom_type == TAB_CYL)
        return ell_data_placed(p->tab_cyl.curve, p->tab_cyl.local_sys, x, 0.0, out) ? 1 : 0;
    return 0;
}
