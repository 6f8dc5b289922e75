// Section entities as B-spline entities: exact forms for lines, arcs and conics, interpolation
// for splines, copies of B-splines, approximation for the rest; the arc construction, the
// clamped cubic interpolation with end derivatives and the normalisation to the range 0 .. 1.
#include <sectools/ent_to_bspline.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/bspline_interp.h>
#include <sectools/bspline_join.h>
#include <sectools/bspline_record.h>
#include <sectools/bspline_to_spline.h>
#include <sectools/conic_to_bspline.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_to_spline.h>
#include <sectools/knot_span.h>
#include <sectools/spline.h>
#include <sectools/spline_params.h>
#include <store/part_accuracy.h>

namespace {

constexpr double kE2bPi = 3.141592653589793;

int e2b_code(const sec_entity* e) {
    return e ? (e->type & SEC_TYPE_CODE_MASK) : -1;
}

sec_b_spline* e2b_bs(sec_entity* e) {
    return reinterpret_cast<sec_b_spline*>(e);
}

// The angle swept by an arc kind.
double e2b_arc_angle(const sec_entity* arc) {
    switch (e2b_code(arc)) {
    case SEC_ENT_CIRCLE:
        return 2.0 * kE2bPi;
    case SEC_ENT_TRF_ARC: {
        const auto* a = reinterpret_cast<const sec_trf_arc*>(arc);
        return a->t1 - a->t0;
    }
    default: {
        const auto* a = reinterpret_cast<const sec_arc*>(arc);
        return a->t1 - a->t0;
    }
    }
}

bool e2b_is_arc(int code) {
    return code == SEC_ENT_ARC || code == SEC_ENT_CIRCLE || code == SEC_ENT_ARC_Z ||
           code == SEC_ENT_TRF_ARC;
}

// Writes one Bezier segment of degree 3 (homogeneous control points, weights) into a B-spline.
bool e2b_set_bezier(sec_entity* out, const double h[4][4]) {
    sec_b_spline* b = e2b_bs(out);
    b->degree = 3;
    if (!xar_alloc_or_resize(&b->params, 8, sizeof(double), 8) ||
        !xar_alloc_or_resize(&b->c_pnts, 4, sizeof(sec_vec3), 8) ||
        !xar_alloc_or_resize(&b->weights, 4, sizeof(double), 8))
        return false;
    for (int i = 0; i < 8; ++i)
        b->params[i] = i < 4 ? 0.0 : 1.0;
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            b->c_pnts[i][k] = h[i][k];
        b->weights[i] = h[i][3];
    }
    return true;
}

// Interpolation of lines and splines (the cubic through the points with end derivatives).
int e2b_interpolate(const sec_entity* entity, sec_entity* out, int flags) {
    const int code = e2b_code(entity);
    const bool line = code == SEC_ENT_LINE;
    const bool bake = line || (flags & E2B_BAKE_DIRECTION);
    const sec_spline* spl = line ? nullptr : reinterpret_cast<const sec_spline*>(entity);
    std::vector<double> params;
    int direction = 1;
    if (line) {
        params = {0.0, 1.0};
    } else {
        const int n = xar_count(&spl->params);
        params.assign(spl->params, spl->params + n);
        if (flags & E2B_BAKE_DIRECTION)
            direction = get_entity_flip(entity);
    }
    const int n = static_cast<int>(params.size());
    sec_b_spline* b = e2b_bs(out);
    b->tan_cond = 3;
    b->degree = 3;
    if (b->weights)
        xar_free(&b->weights);
    if (!xar_alloc_or_resize(&b->params, n + 6, sizeof(double), 8) ||
        !xar_alloc_or_resize(&b->c_pnts, n + 2, sizeof(sec_vec3), 8))
        return K_FAILED;
    const int status = interp_params_normalise(n, params.data(), b->params, direction, bake);
    if (status != K_OK)
        return status;
    std::vector<double> pts(3 * static_cast<size_t>(n)), ders(6);
    if (line) {
        eval_section_entity(entity, 0.0, &pts[0], nullptr, nullptr);
        eval_section_entity(entity, 1.0, &pts[3], nullptr, nullptr);
    } else {
        for (int i = 0; i < n; ++i) {
            const int src = direction == -1 ? n - 1 - i : i;
            for (int k = 0; k < 3; ++k)
                pts[3 * i + k] = spl->i_pnts[src][k];
        }
    }
    if (!bake) {
        for (int k = 0; k < 3; ++k) {
            ders[k] = spl->tangts[0][k];
            ders[3 + k] = spl->tangts[n - 1][k];
        }
        out->flip = entity->flip;
    } else {
        eval_section_entity(entity, 0.0, nullptr, &ders[0], nullptr);
        eval_section_entity(entity, 1.0, nullptr, &ders[3], nullptr);
    }
    cubic_interp_end_derivs(n + 2, 1, 3, b->params, 1, pts.data(), 3, ders.data(),
                            &b->c_pnts[0][0]);
    return K_OK;
}

// An ellipse in two halves joined (in the direction of travel).
int e2b_split_ellipse(const sec_entity* entity, sec_entity* out) {
    sec_entity* copy = curve_copy(entity);
    sec_entity* second = alloc_b_spline();
    if (!copy || !second) {
        release_sec_entity(copy);
        release_b_spline(second);
        return K_FAILED;
    }
    auto* c = reinterpret_cast<sec_conic*>(copy);
    const double t0 = c->t0, t1 = c->t1, mid = t0 + 0.5 * (t1 - t0);
    // The half travelled first goes into `out`.
    const bool reversed = entity->flip == -1;
    c->t0 = reversed ? mid : t0;
    c->t1 = reversed ? t1 : mid;
    int status = conic_to_b_spline(copy, out) == K_OK ? K_OK : K_FAILED;
    if (status == K_OK) {
        c->t0 = reversed ? t0 : mid;
        c->t1 = reversed ? mid : t1;
        status = conic_to_b_spline(copy, second) == K_OK ? K_OK : K_FAILED;
    }
    if (status == K_OK)
        combine_b_splines_tol(out, second, get_model_eps());
    release_b_spline(second);
    release_sec_entity(copy);
    return status;
}

} // namespace

int entity_to_bspline(const sec_entity* entity, sec_entity* out) {
    return entity_to_bspline_low(entity, out, 0);
}

int entity_to_bspline_low(const sec_entity* entity, sec_entity* out, int flags) {
    if (!entity || e2b_code(out) != SEC_ENT_B_SPLINE)
        return K_FAILED;
    out->flip = 1;
    const int code = e2b_code(entity);
    if ((flags & E2B_APPROXIMATE) || code == SEC_ENT_UV_CURVE || code == SEC_ENT_CRV_FR_EQN) {
        sec_entity* spline = alloc_spline();
        if (!spline)
            return K_FAILED;
        // The statuses are not passed on: the caller gets what the approximation made. A spline
        // that came back without two points made nothing, and `out` would hold no curve.
        entity_to_spline_tol(entity, spline, 0.1 * get_model_eps(), E2S_EXACT_CUBIC | E2S_CLOSED);
        const bool made = xar_count(&reinterpret_cast<sec_spline*>(spline)->params) >= 2;
        if (made)
            entity_to_bspline_low(spline, out, 0);
        release_spline(spline);
        return made ? K_OK : K_FAILED;
    }
    if (code == SEC_ENT_LINE)
        return e2b_interpolate(entity, out, flags);
    if (e2b_is_arc(code)) {
        arc_to_b_spline(entity, out, 1, kE2bPi);
        return K_OK;
    }
    if (code == SEC_ENT_SPLINE) {
        const auto* s = reinterpret_cast<const sec_spline*>(entity);
        if (s->tan_cond == SEC_TAN_PERIODIC && (flags & E2B_PERIODIC_SPLINE)) {
            periodic_spline_to_cubic_b_spline(entity, out);
            return K_OK;
        }
        return e2b_interpolate(entity, out, flags);
    }
    if (code == SEC_ENT_B_SPLINE) {
        copy_b_spline_ent(entity, out);
        if (entity->flip == -1)
            reverse_b_spline(out);
        return K_OK;
    }
    if (code == SEC_ENT_ELLIPSE || code == SEC_ENT_PARABOLA || code == SEC_ENT_HYPERBOLA) {
        const auto* c = reinterpret_cast<const sec_conic*>(entity);
        const double r = c->t1 - c->t0;
        if (code == SEC_ENT_ELLIPSE) {
            if (r > 6.281785307179586)
                return K_NOT_IMPLEMENTED;
            if (r > 3.1401926535897933 || (flags & E2B_SPLIT_ELLIPSE))
                return e2b_split_ellipse(entity, out);
        }
        return conic_to_b_spline(entity, out) == K_OK ? K_OK : K_FAILED;
    }
    return K_NOT_IMPLEMENTED;
}

void arc_to_b_spline(const sec_entity* arc, sec_entity* out, int normalise, double split) {
    if (!arc || !e2b_is_arc(e2b_code(arc)) || e2b_code(out) != SEC_ENT_B_SPLINE)
        return;
    const double A = e2b_arc_angle(arc);
    const int nseg = A > split ? 2 : 1;
    const double h = 1.0 / nseg, theta = A * h;
    const double k = std::tan(theta / 4.0), e = 1.0 + k * k;
    const double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int j = 0; j < nseg; ++j) {
        double p0[3], t0[3], p3[3], t3[3];
        eval_section_entity(arc, j * h, p0, t0, nullptr);
        eval_section_entity(arc, (j + 1) * h, p3, t3, nullptr);
        // Homogeneous end values and end derivatives of the exact circle.
        double pts[8], ders[8];
        for (int c = 0; c < 3; ++c) {
            pts[c] = e * p0[c];
            pts[4 + c] = e * p3[c];
            ders[c] = 4.0 * k * t0[c] / A - 4.0 * k * k * p0[c];
            ders[4 + c] = 4.0 * k * t3[c] / A + 4.0 * k * k * p3[c];
        }
        pts[3] = pts[7] = e;
        ders[3] = -4.0 * k * k;
        ders[7] = 4.0 * k * k;
        double ctrl[4][4];
        cubic_interp_end_derivs(4, 1, 4, knots, 1, pts, 3, ders, &ctrl[0][0]);
        if (normalise) {
            const double w0 = ctrl[0][3];
            for (auto& row : ctrl)
                for (double& v : row)
                    v /= w0;
        }
        if (j == 0) {
            e2b_set_bezier(out, ctrl);
            continue;
        }
        sec_entity* seg = alloc_b_spline();
        if (!seg)
            return;
        if (e2b_set_bezier(seg, ctrl))
            combine_b_splines(out, seg, 1, get_model_eps());
        release_b_spline(seg);
    }
}

void arc_entity_to_b_spline(const sec_entity* arc, sec_entity* out) {
    arc_to_b_spline(arc, out, 1, kE2bPi);
}

void arc_data_to_b_spline_arrays(const double* centre, const double* xvec, const double* yvec,
                                 double radius, double start_angle, double end_angle,
                                 double** knots, sec_vec3** c_pnts, double** weights) {
    if (!centre || !xvec || !yvec || !knots || !c_pnts || !weights)
        return;
    sec_entity* arc = nullptr;
    if (alloc_entity(SEC_ENT_ARC_Z, &arc) != K_OK || !arc)
        return;
    auto* a = reinterpret_cast<sec_arc_z*>(arc);
    for (int k = 0; k < 3; ++k) {
        a->center[k] = centre[k];
        a->end1[k] = centre[k] + radius * xvec[k];
    }
    a->radius = radius;
    cross(xvec, yvec, a->z_vec);
    a->t0 = 0.0;
    a->t1 = end_angle - start_angle;
    sec_entity* tmp = alloc_b_spline();
    if (tmp) {
        arc_to_b_spline(arc, tmp, 0, 3.141592654589793);
        const sec_b_spline* b = e2b_bs(tmp);
        const int nk = xar_count(&b->params), nc = nk - b->degree - 1;
        if (nc > 0 && xar_alloc_or_resize(knots, nk, sizeof(double), 8) &&
            xar_alloc_or_resize(c_pnts, nc, sizeof(sec_vec3), 8) &&
            xar_alloc_or_resize(weights, nc, sizeof(double), 8)) {
            std::memcpy(*knots, b->params, sizeof(double) * nk);
            std::memcpy(*c_pnts, b->c_pnts, sizeof(sec_vec3) * nc);
            std::memcpy(*weights, b->weights, sizeof(double) * nc);
        }
        release_b_spline(tmp);
    }
    release_sec_entity(arc);
}

void cubic_interp_end_derivs(int ncp, int nlines, int dim, const double* knots, int along_first,
                             const double* pnts, int end_type, const double* end_derivs,
                             double* out) {
    const int len = along_first ? ncp : nlines;
    if (len < 4 || !knots || !pnts || !out || dim < 1 || ncp < 1 || nlines < 1)
        return;
    interp_end_ctrl_points(ncp, nlines, dim, pnts, along_first, end_type, end_derivs, knots, out);
    std::vector<double> sub(len), diag(len), super(len);
    interp_tridiag_coefs_typed(len, end_type, knots, sub.data(), diag.data(), super.data());
    solve_3_diago_lin(ncp, nlines, dim, sub.data(), diag.data(), super.data(), along_first ? 1 : 0,
                      1, out);
}

int b_spline_to_unit_range(sec_entity* entity) {
    if (e2b_code(entity) != SEC_ENT_B_SPLINE)
        return 0;
    sec_b_spline* b = e2b_bs(entity);
    const int p = b->degree, nk = xar_count(&b->params);
    if (p > 3 || b->weights || nk < 2 * (p + 1))
        return 0;
    const double t = tiny_of(b->params[nk - 1] - b->params[0]);
    bool unit = true;
    for (int i = 0; i <= p; ++i)
        unit = unit && std::fabs(b->params[i]) <= t && std::fabs(b->params[nk - 1 - i] - 1.0) <= t;
    if (unit)
        return 1;
    if (p == 1 && nk == 4 && b->params[1] - b->params[0] < t && b->params[3] - b->params[2] < t) {
        b->params[0] = b->params[1] = 0.0;
        b->params[2] = b->params[3] = 1.0;
        return 1;
    }
    sec_entity* spline = alloc_spline();
    if (!spline)
        return 0;
    bspline_to_existing_spline_low(p, entity, nk, spline);
    const auto* s = reinterpret_cast<const sec_spline*>(spline);
    const int n = xar_count(&s->params);
    bool ok = n >= 2;
    for (int i = 1; ok && i < n; ++i)
        ok = s->params[i] - s->params[i - 1] >= t;
    if (!ok) {
        release_spline(spline);
        return 0;
    }
    normalize_spline_params(spline);
    clean_b_spline(entity);
    init_entity(entity, SEC_ENT_B_SPLINE);
    entity_to_bspline_low(spline, entity, 0);
    release_spline(spline);
    return 1;
}
