// The edge conversions that trim a curve to a range of the edge: the feet of the edge's points
// on the curve mark where it is cut (see topology/edge_conv.h).
#include <topology/edge_conv.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_foot.h>
#include <sectools/ent_trim.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/edge_refined_eval.h>
#include <topology/pnt_in_contour.h>

#include "edge_conv_steps.h"

using namespace topo_ecv;

namespace {

// The parameter on `ent` of the foot of the edge's point at t (evaluation side).
int ecv_foot_of_edge_pnt(const sec_entity* ent, const edge_record* edge, double t, double* s) {
    double p[3];
    const int st = ecv_eval_on_side(edge, edge_eval_side(edge), t, p, nullptr);
    if (st != K_OK)
        return st;
    return normal_to_entity(ent, p, nullptr, s, nullptr);
}

// Trims *ent to the options' range (the feet of the edge's points at the inner ends) and keeps
// the end tangents of a trimmed spline where asked. *ent stays whole when the range is whole.
int ecv_trim_to_opts(sec_entity** ent, const edge_record* edge, const edge_conv_opts* opts) {
    double a = 0.0, b = 1.0;
    bool cut = false;
    if (opts->t_start > ECV_END_TOL && opts->t_start < 1.0 - ECV_END_TOL) {
        if (ecv_foot_of_edge_pnt(*ent, edge, opts->t_start, &a) != K_OK)
            return EDGE_CONV_NOT_REPRESENTED;
        cut = true;
    }
    if (opts->t_end > ECV_END_TOL && opts->t_end < 1.0 - ECV_END_TOL) {
        if (ecv_foot_of_edge_pnt(*ent, edge, opts->t_end, &b) != K_OK)
            return EDGE_CONV_NOT_REPRESENTED;
        cut = true;
    }
    if (!cut)
        return K_OK;
    const int st = trim_sec_entity(*ent, a, b, ent);
    if (st != K_OK)
        return st;
    if (opts->plain || (!opts->tan_start && !opts->tan_end))
        return K_OK;
    if (((*ent)->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return K_OK;
    // The tangents at the trimmed ends stand as the trim left them; the inner ones follow them.
    sec_spline* s = reinterpret_cast<sec_spline*>(*ent);
    const int32_t n = xar_count(&s->i_pnts);
    const int32_t cond = (opts->tan_start ? SEC_TAN_START : 0) | (opts->tan_end ? SEC_TAN_END : 0);
    if (n >= 2)
        compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, cond, &s->tangts[0][0]);
    s->tan_cond = cond;
    return K_OK;
}

} // namespace

extern "C" {

int edge_spline_trim_to_range(sec_entity** out, edge_record* edge, edge_conv_opts* opts) {
    if (!out || !edge || !opts)
        return K_INVALID_INPUT;
    const tal_func fn = tal_call(EDGE_CONV_SOURCE_CURVE);
    sec_entity* src = nullptr;
    if (fn == tal_call_get_default() ||
        !reinterpret_cast<edge_conv_source_fn>(fn)(nullptr, edge, &src, 0, 0, opts->approx_count,
                                                   opts->approx_step, opts->kind, nullptr) ||
        !src) {
        release_sec_entity(src);
        opts->result_order = 0;
        return EDGE_CONV_NOT_REPRESENTED;
    }
    const int st = ecv_trim_to_opts(&src, edge, opts);
    if (st != K_OK) {
        release_sec_entity(src);
        opts->result_order = 0;
        return st;
    }
    release_sec_entity(*out);
    *out = src;
    return K_OK;
}

int edge_pnts_spline(edge_conv_opts* opts, sec_entity** out, edge_record* edge) {
    const int32_t n = ecv_pnt_count(edge);
    if (!opts || !out || n < 2)
        return K_INVALID_INPUT;
    if (*out && ((*out)->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return K_INVALID_INPUT;
    const int side = edge_eval_side(edge);
    sec_entity* made = *out ? nullptr : alloc_spline();
    sec_entity* e = *out ? *out : made;
    if (!e)
        return K_FAILED;
    sec_spline* s = reinterpret_cast<sec_spline*>(e);
    resize_spline(e, n);
    for (int32_t i = 0; i < n; ++i) {
        const double t = i == n - 1 ? 1.0 : static_cast<double>(i) / (n - 1);
        s->params[i] = t;
        const int st = ecv_eval_on_side(edge, side, t, s->i_pnts[i], nullptr);
        if (st != K_OK) {
            release_sec_entity(made);
            return st;
        }
    }
    for (int end = 0; end < 2; ++end) {
        const double t = end;
        double dir[3];
        const int st = ecv_edge_dir(edge, t, nullptr, dir);
        if (st != K_OK) {
            release_sec_entity(made);
            return st;
        }
        scvec(ecv_speed(edge, t), dir, s->tangts[end ? n - 1 : 0]);
    }
    s->tan_cond = SEC_TAN_START | SEC_TAN_END;
    const int cst = compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params,
                                   SEC_TAN_START | SEC_TAN_END, &s->tangts[0][0]);
    if (cst != 0) {
        release_sec_entity(made);
        return cst;
    }
    sec_entity* cur = e;
    const int tst = ecv_trim_to_opts(&cur, edge, opts);
    if (tst != K_OK) {
        release_sec_entity(made);
        return tst;
    }
    *out = cur;
    return K_OK;
}

int edge_range_on_entity(const edge_conv_opts* opts, edge_record* edge, const sec_entity* ent,
                         double* start, double* end) {
    if (!opts || !edge || !ent || !start || !end)
        return K_INVALID_INPUT;
    if (!cur_fix_is_on(FIX_EDGE_CONV_RANGE_ON_ENT)) {
        *start = 0.0;
        *end = 1.0;
        return K_OK;
    }
    const double ts[2] = {opts->t_start, opts->t_end};
    double* outs[2] = {start, end};
    for (int i = 0; i < 2; ++i) {
        double p[3], s = ts[i];
        eval_xyz_edge_refined(edge, ts[i], p);
        if (normal_to_entity(ent, p, nullptr, &s, nullptr) != K_OK)
            s = ts[i];
        *outs[i] = s;
    }
    return K_OK;
}

} // extern "C"
