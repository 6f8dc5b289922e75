// Alignment of edge end points at vertices.
#include <topology/edge_end_align.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_transform.h>
#include <geometry/srf_uv_speeds.h>
#include <intersect/uv_box_around.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <regen/feat_srfs.h>
#include <sectools/edge_contour.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/ring_surgery.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>
#include <topology/srf_sing_lines.h>
#include <topology/uv_envelope.h>

#include <vector>

#include <cmath>

namespace {

// The run mode in which the alignment tells about every vertex it doubts.
constexpr int ALIGN_VERBOSE_MODE = 99;
// Parallel end tangents: |cross| below this.
constexpr double ALIGN_PARALLEL = 1e-9;
// The corner may lie at most this many times the squared uv gap from the midpoint.
constexpr double ALIGN_CORNER_REACH = 150.0;
// More end points than this near the vertex make it crowded.
constexpr int ALIGN_CROWD_ENDS = 2;

double align_cr(const double x[2], const double y[2]) {
    return x[0] * y[1] - x[1] * y[0];
}

int align_iso_dir(const edge_record* e, int side, double eps) {
    const tal_func fn = tal_call(EDGE_ISO_DIR_ON_SIDE_NAME);
    if (fn == tal_call_get_default())
        return -1;
    double value = 0.0;
    return reinterpret_cast<int (*)(const edge_record*, int, double, double*)>(fn)(e, side, eps,
                                                                                   &value);
}

// The number of edge end points (first and last point on the surface's side) of the surface's
// contours strictly inside the box; contours with a traversal sign whose box misses it are
// passed over.
int align_ends_in_box(const geom_record* srf, const double box[4]) {
    int count = 0;
    for (const contour_record* c = srf->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        if (c->trv != 0 && (c->envlp[1][0] < box[0] || c->envlp[0][0] > box[2] ||
                            c->envlp[1][1] < box[1] || c->envlp[0][1] > box[3]))
            continue;
        const edge_record* first = c->frst_cntr_crv_hdr_ptr;
        const edge_record* e = first;
        for (int guard = 0; e && guard < 100000; ++guard) {
            const int side = edge_side_index(e, srf);
            if (side < 0)
                break;
            const int n = e->crv_pnt_arr ? xar_count(&e->crv_pnt_arr) : 0;
            for (int k = 0; k < 2 && n > 0; ++k) {
                const double* q = e->crv_pnt_arr[k == 0 ? 0 : n - 1] + 2 * side;
                if (q[0] > box[0] && q[0] < box[2] && q[1] > box[1] && q[1] < box[3])
                    ++count;
            }
            e = e->next_crv_hdr_ptr[side];
            if (e == first)
                break;
        }
    }
    return count;
}

// The neighbouring point of the end i of an edge of n points: i - 1, or 1 at the start.
int align_neighbour(int i) {
    return i == 0 ? 1 : i - 1;
}

} // namespace

extern "C" {

int Align_edge_pnts_low(geom_record* srf, edge_record* e1, int a1, int i1, edge_record* e2, int a2,
                        int i2, int reproject, int parallel_mid, const srf_sing_lines* lines) {
    if (!srf || !e1 || !e2 || (a1 != 0 && a1 != 1) || (a2 != 0 && a2 != 1) || !e1->crv_pnt_arr ||
        !e2->crv_pnt_arr)
        return 0;
    const int n1 = xar_count(&e1->crv_pnt_arr), n2 = xar_count(&e2->crv_pnt_arr);
    if (n1 < 2 || n2 < 2 || (i1 != 0 && i1 != n1 - 1) || (i2 != 0 && i2 != n2 - 1))
        return 0;
    double* p1 = e1->crv_pnt_arr[i1] + 2 * a1;
    double* p2 = e2->crv_pnt_arr[i2] + 2 * a2;
    const double npe = get_new_part_eps(), pe = get_part_eps();

    // Iso-parametric arcs of a fillet surface in one direction stay as they are.
    if (srf->geom_type == FILLET_SRF && cur_fix_is_on(FIX_ALIGN_FILLET_ISO)) {
        const int d1 = align_iso_dir(e1, a1, npe);
        if (d1 != -1 && d1 == align_iso_dir(e2, a2, npe))
            return 0;
    }
    // At a singular line the ends need not meet in uv: only the coordinate across the line is
    // set.
    if (lines) {
        for (int k = 0; k < lines->count && k < SRF_SING_LINES_MAX; ++k) {
            const int c = 1 - lines->dir[k];
            if (c != 0 && c != 1)
                continue;
            const double value = lines->param[k], tol2 = 2.0 * lines->tol[k];
            if (std::fabs(p1[c] - value) < tol2 && std::fabs(p2[c] - value) < tol2) {
                p1[c] = p2[c] = value;
                add_uv_to_envlp(srf, p1);
                return 1;
            }
        }
    }
    if (p1[0] == p2[0] && p1[1] == p2[1])
        return 0;

    double x1[3], x2[3];
    if (eval_srf(srf, p1, x1, nullptr, nullptr, nullptr) != K_OK ||
        eval_srf(srf, p2, x2, nullptr, nullptr, nullptr) != K_OK)
        return 0;
    const double dx[3] = {x1[0] - x2[0], x1[1] - x2[1], x1[2] - x2[2]};
    const double w = dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2];
    const int mode = get_run_mode();
    bool crowd_test = true;
    if (w > npe * npe) {
        if (mode == ALIGN_VERBOSE_MODE)
            iqel_printf("Align_edge_pnts: points are more than new_part_eps apart               "
                        "Crv_ids:%d %d\n",
                        e1->crv_id, e2->crv_id);
        crowd_test = false;
    }
    if (w > pe * pe) {
        if (mode != 0)
            iqel_printf("Align_edge_pnts: points not within part_eps. Crv_ids:%d %d\n", e1->crv_id,
                        e2->crv_id);
        return 0;
    }
    if (w > 0.01 * pe * pe && mode == ALIGN_VERBOSE_MODE)
        iqel_printf("Align_edge_pnts: points within part_eps but not coincide enough.              "
                    "Crv_ids:%d %d\n",
                    e1->crv_id, e2->crv_id);

    const double m[2] = {0.5 * (p1[0] + p2[0]), 0.5 * (p1[1] + p2[1])};
    double r = npe;
    if (crowd_test && cur_fix_is_on(FIX_ALIGN_CROWDED_VERTEX)) {
        double speeds[2], box[4];
        if (calc_srf_uv_speeds(srf, m, speeds) == K_OK) {
            uv_box_around_pnt(srf, m, r, box, speeds);
            if (align_ends_in_box(srf, box) > ALIGN_CROWD_ENDS)
                r = 0.5 * r - 1e-9;
        }
    }

    // The corner where the two end tangent lines cross.
    const double* q1 = e1->crv_pnt_arr[align_neighbour(i1)] + 2 * a1;
    const double* q2 = e2->crv_pnt_arr[align_neighbour(i2)] + 2 * a2;
    const double t1[2] = {p1[0] - q1[0], p1[1] - q1[1]};
    const double t2[2] = {p2[0] - q2[0], p2[1] - q2[1]};
    const double p[2] = {p2[0] - p1[0], p2[1] - p1[1]};
    const double c12 = align_cr(t1, t2);
    double k[2] = {m[0], m[1]};
    const bool far_corner =
        std::fabs(align_cr(t1, p)) > std::fabs(c12) || std::fabs(align_cr(t2, p)) > std::fabs(c12);
    const bool parallel = std::fabs(c12) < ALIGN_PARALLEL;
    if (!far_corner && !(parallel && parallel_mid)) {
        const double num = align_cr(t2, p);
        const double s = num == 0.0 ? 0.0 : num / -c12;
        k[0] = p1[0] + s * t1[0];
        k[1] = p1[1] + s * t1[1];
    }

    // The target between the midpoint and the corner.
    const double gap = p[0] * p[0] + p[1] * p[1];
    const double d[2] = {k[0] - m[0], k[1] - m[1]};
    double der[6];
    double target[2] = {m[0], m[1]};
    if (eval_srf(srf, m, nullptr, der, nullptr, nullptr) == K_OK) {
        double v3[3];
        for (int j = 0; j < 3; ++j)
            v3[j] = d[0] * der[j] + d[1] * der[3 + j];
        const double nn = v3[0] * v3[0] + v3[1] * v3[1] + v3[2] * v3[2];
        const double h = 0.25 * w;
        const double duv = d[0] * d[0] + d[1] * d[1];
        double f = 0.0; // share of K - M taken
        if (duv > ALIGN_CORNER_REACH * gap + 1e-9 || nn > pe * pe)
            f = 0.0;
        else if (nn < r * r || nn < 2.0 * h)
            f = 1.0;
        else if (h < r * r)
            f = std::sqrt((r * r - h) / nn);
        else if (nn < 4.0 * h)
            f = std::sqrt(2.0 * h / nn);
        target[0] = m[0] + f * d[0];
        target[1] = m[1] + f * d[1];
    }
    p1[0] = p2[0] = target[0];
    p1[1] = p2[1] = target[1];
    add_uv_to_envlp(srf, target);

    if (reproject) {
        double x[3];
        if (eval_srf(srf, target, x, nullptr, nullptr, nullptr) == K_OK) {
            edge_record* es[2] = {e1, e2};
            const int as[2] = {a1, a2}, is[2] = {i1, i2};
            for (int j = 0; j < 2; ++j) {
                geom_record* other = es[j]->crv_hdr_geom_ptr[1 - as[j]];
                if (!other)
                    continue;
                double* o = es[j]->crv_pnt_arr[is[j]] + 2 * (1 - as[j]);
                double uv[2] = {o[0], o[1]};
                if (xyz_to_uv_newton(other, x, uv) != K_OK) {
                    uv[0] = o[0];
                    uv[1] = o[1];
                    if (xyz_to_uv(other, x, uv) != K_OK)
                        continue;
                }
                o[0] = uv[0];
                o[1] = uv[1];
                add_uv_to_envlp(other, uv);
            }
        }
    }
    return 1;
}

int Align_edge_pnts(geom_record* srf, edge_record* e1, int a1, int i1, edge_record* e2, int a2,
                    int i2, int reproject, int parallel_mid) {
    return Align_edge_pnts_low(srf, e1, a1, i1, e2, a2, i2, reproject, parallel_mid, nullptr);
}

int align_cntr_edge_pnts_low(geom_record* srf, int reproject, const srf_sing_lines* lines) {
    if (!srf)
        return 0;
    const int parallel_mid = cur_fix_is_on(FIX_ALIGN_PARALLEL_TANGENTS);
    int moved = 0;
    for (contour_record* c = srf->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        edge_record* first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        const int limit = cntr_edge_count(c, srf) + 1;
        for (int guard = 0; e && guard < limit; ++guard) {
            const int a = edge_side_index(e, srf);
            if (a < 0)
                break;
            edge_record* f = e->next_crv_hdr_ptr[a];
            if (!f)
                break;
            const int b = edge_side_index(f, srf);
            if (b < 0 || !e->crv_pnt_arr || !f->crv_pnt_arr)
                break;
            const int ne = xar_count(&e->crv_pnt_arr), nf = xar_count(&f->crv_pnt_arr);
            const int de = e->crv_pnt_dir[a] < 0 ? -1 : 1, df = f->crv_pnt_dir[b] < 0 ? -1 : 1;
            const int leave = (ne - 1) * (de + 1) / 2;
            const int enter = (1 - df) * (nf - 1) / 2;
            moved |=
                Align_edge_pnts_low(srf, e, a, leave, f, b, enter, reproject, parallel_mid, lines);
            e = f;
            if (e == first)
                break;
        }
    }
    return moved;
}

int align_cntr_edge_pnts(geom_record* srf, int reproject) {
    return align_cntr_edge_pnts_low(srf, reproject, nullptr);
}

} // extern "C"

namespace {

// 1 when the edge still lies in a contour of each surface it has.
bool eea_edge_in_contours(const edge_record* e) {
    bool any = false;
    for (geom_record* g : e->crv_hdr_geom_ptr) {
        if (g == nullptr)
            continue;
        if (find_edge_contour(g, e) == nullptr)
            return false;
        any = true;
    }
    return any;
}

// Every ring edge of the surface's contours, in walk order.
template <class Fn>
void eea_for_ring_edges(const geom_record* srf, Fn fn) {
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int guard = 0; e != nullptr && guard < 100000; ++guard) {
            fn(e);
            e = ring_next_edge(e, srf);
            if (e == first)
                break;
        }
    }
}

} // namespace

int Make_pnts_align(td_feature_record* feature) {
    if (feature == nullptr || feature->idtab_ptr == nullptr)
        return 0;
    fid_tab* idtab = feature->idtab_ptr;
    if (idtab->edg_id_tab_ptr == nullptr || har_total(idtab->edg_id_tab_ptr) == 0)
        return 0;
    // The neighbours of short edges noted for this feature keep their points for a roll-back.
    if (cur_fix_is_on(FIX_ALIGN_SAVE_SHORT_NBRS)) {
        edge_record** list = nullptr;
        const int32_t owner = get_align_edges(&list);
        if (owner == feature->id && list != nullptr) {
            const tal_func fn = tal_call(SRF_XF_SAVE_OLD_PNTS);
            const int32_t n = xar_count(&list);
            for (int32_t i = 0; i < n; ++i)
                if (list[i] != nullptr && eea_edge_in_contours(list[i]) &&
                    fn != tal_call_get_default())
                    reinterpret_cast<srf_xf_save_pnts_fn>(fn)(list[i], 1);
        }
    }
    reset_align_edges();
    geom_record** srfs = nullptr;
    collect_feature_srfs(get_cur_part(), feature, 0, &srfs, 0);
    const int32_t n = xar_count(&srfs);
    std::vector<srf_sing_lines> lines(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const double box[4] = {srfs[i]->envlp[0][0], srfs[i]->envlp[0][1], srfs[i]->envlp[1][0],
                               srfs[i]->envlp[1][1]};
        calc_sing_all(srfs[i], box, &lines[i]);
    }
    for (int32_t i = 0; i < n; ++i)
        if (align_cntr_edge_pnts_low(srfs[i], 0, &lines[i]) != 0 &&
            cur_fix_is_on(FIX_ALIGN_RESET_ENVLP))
            set_uv_env(srfs[i]);
    if (get_run_mode() != 0) {
        // Each edge once: marked 2 everywhere, checked on the visit that still sees 2.
        for (int32_t i = 0; i < n; ++i)
            eea_for_ring_edges(srfs[i], [](edge_record* e) { e->crv_mark = 2; });
        const double eps = get_new_part_eps();
        const tal_func check = tal_call(EDGE_ALIGN_TANGENT_CHECK);
        for (int32_t i = 0; i < n; ++i)
            eea_for_ring_edges(srfs[i], [&](edge_record* e) {
                const int32_t seen = e->crv_mark--;
                if (seen != 2)
                    return;
                double d1[3];
                eval_xyz_edge(e, 0.5, nullptr, d1, nullptr, nullptr);
                if (dot(d1, d1) < eps * eps)
                    iqel_printf("Make_pnts_align: dummy edge id  %d  found.\n", e->crv_id);
                if (check != tal_call_get_default())
                    reinterpret_cast<edge_align_check_fn>(check)(e);
            });
        for (int32_t i = 0; i < n; ++i)
            eea_for_ring_edges(srfs[i], [](edge_record* e) { e->crv_mark = 0; });
    }
    xar_free(&srfs);
    return 0;
}
