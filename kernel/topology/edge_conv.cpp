// Building blocks of the conversion of edges into section entities (see topology/edge_conv.h).
#include <topology/edge_conv.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ellipse_forms.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/edge_refined_eval.h>
#include <topology/edge_release.h>
#include <topology/pnt_in_contour.h>
#include <topology/srf_projection.h>

#include "edge_conv_steps.h"

#include <cmath>
#include <cstring>

using namespace topo_ecv;

namespace {

// Below this |T . N| the spline's tangent lies in the surface's tangent plane.
constexpr double ECV_TANGENT_PLANE_COS = 1e-3;

void ecv_identity(double m[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// The source entity's point function for the approximation.
int ecv_source_pnt_fcn(double t, void* data, double* pnt, double* der) {
    return eval_section_entity(static_cast<const sec_entity*>(data), t, pnt, der, nullptr);
}

} // namespace

extern "C" {

// ---- Options and work records ------------------------------------------------------------------

void init_edge_conv_opts(edge_conv_opts* opts, int32_t caller_word) {
    if (!opts)
        return;
    std::memset(opts, 0, sizeof *opts);
    opts->plain = 1;
    opts->kind = cur_fix_is_on(FIX_EDGE_CONV_FIND_SOURCE) ? EDGE_CONV_KIND_SOURCE : 0;
    opts->tolerance = cur_fix_is_on(FIX_EDGE_CONV_TOLERANCE) ? get_new_part_eps() : 0.0;
    opts->caller_word = caller_word;
    opts->t_start = 0.0;
    opts->t_end = 1.0;
    ecv_identity(opts->matrix);
}

void init_edge_conv_opts_flip(edge_conv_opts* opts, int32_t caller_word) {
    if (!opts)
        return;
    std::memset(opts, 0, sizeof *opts);
    opts->plain = 0;
    opts->kind = EDGE_CONV_KIND_SOURCE;
    opts->mode_word = EDGE_CONV_END_ORDER;
    opts->check_flag = 1;
    opts->tolerance = get_new_part_eps();
    opts->caller_word = caller_word;
    opts->t_start = 0.0;
    opts->t_end = 1.0;
    ecv_identity(opts->matrix);
}

void init_edge_conv_opts_vals(edge_conv_opts* opts, double tol, double t_start, double t_end,
                              int32_t kind, int32_t tan_start, int32_t tan_end,
                              const double matrix[4][3]) {
    if (!opts)
        return;
    std::memset(opts, 0, sizeof *opts);
    opts->caller_word = 1;
    opts->mode_word = EDGE_CONV_END_ORDER;
    opts->check_flag = 1;
    opts->tolerance = tol;
    opts->t_start = t_start;
    opts->t_end = t_end;
    opts->kind = kind;
    opts->tan_start = tan_start;
    opts->tan_end = tan_end;
    copy_matrix(matrix, opts->matrix);
}

void init_edge_conv_opts_plain(edge_conv_opts* opts, int32_t mode_flag) {
    if (!opts)
        return;
    std::memset(opts, 0, sizeof *opts);
    opts->tolerance = get_new_part_eps();
    opts->caller_word = 1;
    opts->mode_word = mode_flag ? EDGE_CONV_END_ORDER : 0;
    opts->check_flag = 1;
    opts->t_start = 0.0;
    opts->t_end = 1.0;
    ecv_identity(opts->matrix);
}

edge_conv_data* alloc_edge_conv_data(void) {
    edge_conv_data* d = static_cast<edge_conv_data*>(getmem(sizeof(edge_conv_data)));
    if (!d)
        return nullptr;
    d->edges = static_cast<edge_record**>(xar_alloc(0, sizeof(edge_record*), 3));
    d->sides = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 3));
    d->dirs = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 3));
    d->ranges = static_cast<double(*)[2]>(xar_alloc(0, sizeof(double[2]), 3));
    if (!d->edges || !d->sides || !d->dirs || !d->ranges) {
        free_edge_conv_data(d);
        return nullptr;
    }
    return d;
}

void free_edge_conv_data(edge_conv_data* data) {
    if (!data)
        return;
    xar_free(&data->edges);
    xar_free(&data->sides);
    xar_free(&data->dirs);
    xar_free(&data->ranges);
    if (data->temp_edge && data->temp_edge->crv_id < 0)
        free_curve_header(data->temp_edge);
    data->temp_edge = nullptr;
    release_sec_entity(data->entity);
    data->entity = nullptr;
    rlsmem(data);
}

int edge_conv_data_add(edge_conv_data* data, edge_record* edge, int32_t side, int32_t dir,
                       double t0, double t1) {
    if (!data || !edge || side < 0 || side > 1) {
        dbg_err_crash("edge_conv_data_add", "bad input");
        return K_INVALID_INPUT;
    }
    const double range[2] = {t0, t1};
    if (!xar_append(&data->edges, 1, &edge) || !xar_append(&data->sides, 1, &side) ||
        !xar_append(&data->dirs, 1, &dir) || !xar_append(&data->ranges, 1, range))
        return K_FAILED;
    return K_OK;
}

int edge_conv_locate(const edge_conv_data* data, double s, edge_record** edge, int32_t* index,
                     double* t, double* scale) {
    if (!data || !std::isfinite(s))
        return EDGE_CONV_BAD_LOCATION;
    const int32_t n = xar_count(&data->edges);
    if (n == 0 || xar_count(&data->ranges) < n || xar_count(&data->dirs) < n)
        return EDGE_CONV_BAD_LOCATION;
    const double ns = n * s;
    const int32_t k = ns < 1e-9 ? 0 : static_cast<int32_t>(std::ceil(ns)) - 1;
    if (k < 0 || k >= n)
        return EDGE_CONV_BAD_LOCATION;
    double a = data->ranges[k][0], b = data->ranges[k][1];
    if (data->dirs[k] < 1) {
        const double x = a;
        a = b;
        b = x;
    }
    if (std::fabs(b - a) < 1e-9)
        return EDGE_CONV_BAD_LOCATION;
    if (edge)
        *edge = data->edges[k];
    if (index)
        *index = k;
    if (t)
        *t = a + (ns - k) * (b - a);
    if (scale)
        *scale = 1.0 / (n * (b - a));
    return K_OK;
}

int edge_conv_eval(const edge_conv_data* data, double s, double pnt[3], double d1[3], double d2[3],
                   double tangent[3], double normal[3]) {
    if (!data || !std::isfinite(s))
        return K_INVALID_INPUT;
    if (data->temp_edge) {
        const edge_record* e = data->temp_edge;
        const int side = e->crv_hdr_geom_ptr[0] || e->ref_geom[0] ? 0 : 1;
        return eval_xyz_edge_on_geom_low(e, nullptr, ecv_side_srf(e, side), s, pnt, d1, d2, tangent,
                                         normal, nullptr);
    }
    if (data->entity && !tangent && !normal)
        return eval_section_entity(data->entity, s, pnt, d1, d2);
    edge_record* e = nullptr;
    int32_t k = 0;
    double t = 0.0, scale = 1.0;
    const int st = edge_conv_locate(data, s, &e, &k, &t, &scale);
    if (st != K_OK)
        return st;
    double q1[3], q2[3], ut[3];
    const int st2 = eval_xyz_edge_on_geom_low(e, nullptr, ecv_side_srf(e, data->sides[k]), t, pnt,
                                              q1, q2, ut, normal, nullptr);
    if (st2 != K_OK)
        return st2;
    if (d1)
        scvec(1.0 / scale, q1, d1);
    if (d2)
        scvec(1.0 / (scale * scale), q2, d2);
    if (tangent)
        scvec(scale > 0.0 ? 1.0 : -1.0, ut, tangent);
    return K_OK;
}

// ---- Entity constructors -----------------------------------------------------------------------

sec_entity* make_line_entity(const double start[3], const double end[3]) {
    if (!start || !end)
        return nullptr;
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_LINE, &e) != K_OK || !e)
        return nullptr;
    sec_line* l = reinterpret_cast<sec_line*>(e);
    l->id = 0;
    l->text_type = 0;
    l->flip = 1;
    copy_vector(start, l->end1);
    copy_vector(end, l->end2);
    return e;
}

sec_entity* make_point_entity(const double pnt[3]) {
    if (!pnt)
        return nullptr;
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_POINT, &e) != K_OK || !e)
        return nullptr;
    sec_point* p = reinterpret_cast<sec_point*>(e);
    p->id = 0;
    p->text_type = 0;
    p->flip = 1;
    copy_vector(pnt, p->pnt);
    return e;
}

sec_entity* make_edge_ellipse_entity(const edge_record* edge, const double centre[3],
                                     const double axis1[3], double r1, const double axis2[3],
                                     double r2) {
    if (!edge || !centre || !axis1 || !axis2 || ecv_pnt_count(edge) < 2)
        return nullptr;
    sec_vec3 pts[3];
    const double ts[3] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i)
        eval_xyz_edge(edge, ts[i], pts[i], nullptr, nullptr, nullptr);
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_ELLIPSE, &e) != K_OK || !e)
        return nullptr;
    fill_ellipse_from_data(pts, centre, axis1, r1, axis2, r2, e, 7);
    return e;
}

int circle_plane_offset(circle_plane_rec* rec, double proj[3], const double origin[3],
                        const double normal[3], const double pnt[3]) {
    if (!rec || !proj || !origin || !normal || !pnt || !ecv_finite3(origin) ||
        !ecv_finite3(normal) || !ecv_finite3(pnt) || !std::isfinite(rec->radius))
        return 0;
    double n[3];
    if (normalize_vector(normal, n) != VEC_OK)
        return 0;
    project_pnt_on_plane(pnt, origin, n, proj);
    const double h = dist(pnt, proj);
    if (h > rec->radius)
        return 0;
    rec->distance = std::sqrt(rec->radius * rec->radius - h * h);
    copy_vector(n, rec->normal);
    return 1;
}

// ---- Exact rational forms ----------------------------------------------------------------------

void init_edge_nurbs_data(edge_nurbs_data* data) {
    if (data)
        std::memset(data, 0, sizeof *data);
}

void clean_edge_nurbs_data(edge_nurbs_data* data) {
    if (!data)
        return;
    xar_free(&data->knots);
    xar_free(&data->pnts);
    xar_free(&data->weights);
    data->degree = 0;
}

int line_to_nurbs_data(const sec_entity* line, edge_nurbs_data* data) {
    if (!line || !data)
        return K_INVALID_INPUT;
    switch (line->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
    case SEC_ENT_LINE_ALIAS:
        break;
    default:
        return K_INVALID_INPUT;
    }
    double p[2][3];
    for (int i = 0; i < 2; ++i)
        if (eval_section_entity(line, i, p[i], nullptr, nullptr) != K_OK)
            return K_INVALID_INPUT;
    clean_edge_nurbs_data(data);
    const double knots[4] = {0, 0, 1, 1};
    const double w[2] = {1, 1};
    data->degree = 1;
    data->knots = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
    data->pnts = static_cast<double(*)[3]>(xar_alloc(0, sizeof(double[3]), 2));
    data->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 2));
    xar_append(&data->knots, 4, knots);
    xar_append(&data->pnts, 2, p);
    xar_append(&data->weights, 2, w);
    return K_OK;
}

int arc_to_nurbs_data(const sec_entity* arc, edge_nurbs_data* data) {
    if (!arc || !data)
        return K_INVALID_INPUT;
    const double* centre = nullptr;
    double t0 = 0.0, t1 = 0.0;
    switch (arc->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_ARC:
    case SEC_ENT_ARC_ALIAS: {
        const sec_arc* a = reinterpret_cast<const sec_arc*>(arc);
        centre = a->center, t0 = a->t0, t1 = a->t1;
        break;
    }
    case SEC_ENT_ARC_Z:
    case SEC_ENT_ARC_Z_ALIAS1:
    case SEC_ENT_ARC_Z_ALIAS2: {
        const sec_arc_z* a = reinterpret_cast<const sec_arc_z*>(arc);
        centre = a->center, t0 = a->t0, t1 = a->t1;
        break;
    }
    case SEC_ENT_TRF_ARC: {
        const sec_trf_arc* a = reinterpret_cast<const sec_trf_arc*>(arc);
        centre = a->center, t0 = a->t0, t1 = a->t1;
        break;
    }
    default:
        return K_INVALID_INPUT;
    }
    const double span = std::fabs(t1 - t0);
    if (!std::isfinite(span) || span <= 0.0 || !ecv_finite3(centre))
        return K_INVALID_INPUT;
    const int32_t n_spans = std::max<int32_t>(
        1, static_cast<int32_t>(std::ceil(span / EDGE_CONV_ARC_SPAN_MAX - 1e-12)));
    const double w_odd = std::cos(0.5 * span / n_spans);
    clean_edge_nurbs_data(data);
    data->degree = 2;
    data->knots = static_cast<double*>(xar_alloc(0, sizeof(double), 2 * n_spans + 4));
    data->pnts = static_cast<double(*)[3]>(xar_alloc(0, sizeof(double[3]), 2 * n_spans + 1));
    data->weights = static_cast<double*>(xar_alloc(0, sizeof(double), 2 * n_spans + 1));
    for (int32_t k = 0; k <= n_spans; ++k) {
        const double kv = k;
        const int times = k == 0 || k == n_spans ? 3 : 2;
        for (int r = 0; r < times; ++r)
            xar_append(&data->knots, 1, &kv);
    }
    for (int32_t l = 0; l <= 2 * n_spans; ++l) {
        double p[3];
        if (eval_section_entity(arc, static_cast<double>(l) / (2 * n_spans), p, nullptr, nullptr) !=
            K_OK) {
            clean_edge_nurbs_data(data);
            return K_INVALID_INPUT;
        }
        const double w = l % 2 ? w_odd : 1.0;
        if (l % 2) // weighted form of the corner point: the arc point plus (w - 1) centre
            for (int c = 0; c < 3; ++c)
                p[c] += (w - 1.0) * centre[c];
        xar_append(&data->pnts, 1, p);
        xar_append(&data->weights, 1, &w);
    }
    return K_OK;
}

// ---- Spline building blocks --------------------------------------------------------------------

int edge_spline_approx(edge_conv_opts* opts, sec_entity** out, const sec_entity* source) {
    if (!opts || !out || !source)
        return K_INVALID_INPUT;
    int32_t mode = EDGE_CONV_END_ORDER;
    if (opts->kind != EDGE_CONV_KIND_APPROX && cur_fix_is_on(FIX_EDGE_CONV_APPROX_MODE))
        mode = 0;
    sec_entity* s = alloc_spline();
    if (!s)
        return K_FAILED;
    const double params[2] = {0.0, 1.0};
    const int32_t cond = (opts->tan_start ? SEC_TAN_START : 0) | (opts->tan_end ? SEC_TAN_END : 0);
    const int st = approx_fcn_with_spline_low_curv_place(
        s, cond, 2, params, ecv_source_pnt_fcn, nullptr, nullptr, const_cast<sec_entity*>(source),
        opts->tolerance, -1, mode, 0);
    if (st != K_OK) {
        release_sec_entity(s);
        opts->result_order = 0;
        return st;
    }
    const int cst = curve_copy_low(s, out);
    release_sec_entity(s);
    if (cst != K_OK) {
        opts->result_order = 0;
        return cst;
    }
    opts->result_order = mode == 0 ? 1 : 2;
    return K_OK;
}

int32_t edge_interior_pnt_count(const edge_record* edge, const edge_conv_opts* opts) {
    if (!edge || !opts)
        return 0;
    const int32_t n = ecv_pnt_count(edge);
    if (n < 2)
        return 2;
    const double step = 1.0 / (n - 1);
    const double margin = cur_fix_is_on(FIX_EDGE_CONV_OPTIONS) ? 0.01 * step : 1e-9;
    int32_t count = 2;
    for (int32_t i = 0; i < n; ++i) {
        const double t = i * step;
        if (t > opts->t_start + margin && t < opts->t_end - margin)
            ++count;
    }
    return count;
}

int32_t edge_interior_pnts(sec_entity* spline, const edge_record* edge, const edge_conv_opts* opts,
                           double* params) {
    if (!spline || !edge || !opts || (spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return -1;
    const int32_t n = ecv_pnt_count(edge);
    if (n < 2)
        return 0;
    const int side = edge_eval_side(edge);
    const double step = 1.0 / (n - 1);
    const double margin = cur_fix_is_on(FIX_EDGE_CONV_OPTIONS) ? 0.01 * step : 1e-9;
    sec_spline* s = reinterpret_cast<sec_spline*>(spline);
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double t = i * step;
        if (!(t > opts->t_start + margin && t < opts->t_end - margin))
            continue;
        const int32_t slot = 1 + written;
        if (xar_count(&s->i_pnts) < slot + 1)
            resize_spline(spline, slot + 1);
        s->params[slot] = t;
        ecv_eval_on_side(edge, side, t, s->i_pnts[slot], nullptr);
        if (params)
            params[slot] = t;
        ++written;
    }
    return written;
}

int edge_conv_eval_cb(double t, void* data, double pnt[3], double dir[3]) {
    edge_conv_cb_rec* rec = static_cast<edge_conv_cb_rec*>(data);
    if (!rec || !rec->edge || !std::isfinite(t))
        return K_INVALID_INPUT;
    double uv[4];
    const double* uv_used = nullptr;
    double p[3], d1[3];
    if (rec->refined) {
        eval_xyz_edge_refined_low(rec->edge, t, p, uv);
        uv_used = uv;
    } else {
        eval_xyz_edge(rec->edge, t, p, d1, nullptr, nullptr);
    }
    if (pnt)
        copy_vector(p, pnt);
    if (dir) {
        double u[3];
        if (ecv_edge_dir(rec->edge, t, uv_used, u) != K_OK)
            eval_xyz_edge(rec->edge, t, nullptr, nullptr, nullptr, u);
        scvec(rec->unit_dir ? 1.0 : ecv_speed(rec->edge, t), u, dir);
    }
    return rec->status;
}

int edge_conv_dev_cb(double t, double s, void* data, double e, double tol) {
    edge_conv_cb_rec* rec = static_cast<edge_conv_cb_rec*>(data);
    if (e * e < tol)
        return 1;
    if (!rec || !rec->spline || !rec->edge ||
        (rec->spline->type & SEC_TYPE_CODE_MASK) != SEC_ENT_SPLINE)
        return 0;
    const sec_spline* sp = reinterpret_cast<const sec_spline*>(rec->spline);
    const int32_t n = xar_count(&sp->params);
    if (n < 2 || xar_count(&sp->i_pnts) < n)
        return 0;
    const double p0 = sp->params[0], p1 = sp->params[n - 1];
    if (!(p1 > p0))
        return 0;
    if (cur_fix_is_on(FIX_EDGE_CONV_OPTIONS) && rec->ref_ent) {
        const double x = (s - p0) / (p1 - p0);
        double a[3], b[3];
        if (eval_section_entity(rec->spline, x, a, nullptr, nullptr) == K_OK &&
            eval_section_entity(rec->ref_ent, x, b, nullptr, nullptr) == K_OK &&
            dist(a, b) > rec->limit)
            rec->status = EDGE_CONV_NOT_REPRESENTED;
    }
    // The span of s: a linear search over a few parameters, else in steps of four.
    int32_t k = 0;
    if (n <= 3) {
        while (k < n - 2 && sp->params[k + 1] <= s)
            ++k;
    } else {
        while (k + 4 < n - 1 && sp->params[k + 4] <= s)
            k += 4;
        while (k < n - 2 && sp->params[k + 1] <= s)
            ++k;
    }
    double uv4[4];
    if (eval_uv_edge_refined(rec->edge, t, uv4) != K_OK)
        eval_uv_edge(rec->edge, t, uv4, nullptr, nullptr);
    for (int32_t j = k; j <= k + 1 && j < n; ++j) {
        double tan[3];
        if (normalize_vector(sp->tangts[j], tan) != VEC_OK)
            continue;
        for (int side = 0; side < 2; ++side) {
            const geom_record* srf = ecv_side_srf(rec->edge, side);
            if (!srf)
                continue;
            double uv[2];
            if (project_pnt_on_srf_low(sp->i_pnts[j], srf, nullptr, uv4 + 2 * side, uv) != K_OK)
                continue;
            double nrm[3];
            if (eval_srf(srf, uv, nullptr, nullptr, nullptr, nrm) != K_OK)
                continue;
            if (std::fabs(dot(tan, nrm)) > ECV_TANGENT_PLANE_COS)
                return 1;
        }
    }
    return 0;
}

double edge_end_dist_tol(void) {
    return 0.05;
}

int32_t two_edge_uv_pnts(const edge_record* edge, const edge_record* other, const geom_record* srf,
                         const double offset[2], double (*pnts)[2], int32_t n, int32_t m) {
    if (!edge || !other || !srf || !pnts || n < 1 || m < 1)
        return -1;
    const edge_record* es[2] = {edge, other};
    const int32_t counts[2] = {n, m};
    int32_t w = 0;
    for (int k = 0; k < 2; ++k) {
        const edge_record* e = es[k];
        const int side = e->crv_hdr_geom_ptr[0] == srf ? 0 : e->crv_hdr_geom_ptr[1] == srf ? 1 : -1;
        if (side < 0 || ecv_pnt_count(e) < 1)
            return -1;
        const bool fwd = e->crv_pnt_dir[side] != -1;
        const int32_t c = counts[k];
        const int32_t own = ecv_pnt_count(e);
        // The other edge starts at the vertex the edge ends at: its first point is not repeated.
        const int32_t first = k == 1 && c > 1 ? 1 : 0;
        for (int32_t i = first; i < c; ++i) {
            // i counts along the surface's traversal; r is the position along the edge's points.
            const int32_t ti = c == 1 ? 1 : i;
            double uv[2];
            if (c == 1 || own == c) {
                int32_t idx = c == 1 ? own - 1 : i;
                if (!fwd)
                    idx = own - 1 - idx;
                if (c == 1 && !fwd)
                    idx = 0;
                uv[0] = e->crv_pnt_arr[idx][2 * side];
                uv[1] = e->crv_pnt_arr[idx][2 * side + 1];
            } else {
                double t = c == 1 ? 1.0 : static_cast<double>(ti) / (c - 1);
                if (!fwd)
                    t = 1.0 - t;
                eval_uv_edge_side(e, t, uv, nullptr, nullptr, side);
            }
            pnts[w][0] = uv[0] + (offset ? offset[0] : 0.0);
            pnts[w][1] = uv[1] + (offset ? offset[1] : 0.0);
            ++w;
        }
    }
    return w;
}

} // extern "C"
