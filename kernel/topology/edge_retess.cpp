// Standalone pieces of edge retessellation (topology/edge_retess.h).
#include <topology/edge_retess.h>

#include <cstring>

#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/spline.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/param_range.h>

namespace {

constexpr int32_t rtes_fix_borrow_refs = 2853;
constexpr int32_t rtes_fix_iso_code = 2982;
constexpr int32_t rtes_fix_boxes = 1071;
constexpr int32_t rtes_fix_trim = 3286;
constexpr double rtes_open_box = 999999999.9999999;
constexpr double rtes_angle_turns = 100.0;

template <typename F>
F rtes_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

int rtes_isoline(const double (*points)[4], int32_t n, int side) {
    const auto fn = rtes_bound<retess_isoline_fn>(RETESS_SRV_ISOLINE);
    return fn != nullptr ? fn(points, n, side) : -1;
}

} // namespace

extern "C" {

int edge_type_to_ref_flag(int32_t type) {
    switch (type) {
    case NORMAL_EDGE:
    case UNINIT_EDGE:
        return 6;
    case ARTIFICIAL_EDGE:
    case SPLIT_EDGE:
    case NON_REFINABLE_EDGE:
        return 1;
    case TANGENT_EDGE:
        return 3;
    default:
        if (get_run_mode() != 0)
            iqel_printf("edge_type_to_ref_flag: wrong edge type.\n");
        return 0;
    }
}

int drop_pnts_beyond_ends(int side, int constant, double (**points)[4]) {
    constexpr double tiny = 1e-9;
    const int32_t n = xar_count(points);
    if (n < 4 || side < 0 || side > 1 || constant < 0 || constant > 1)
        return 0;
    const int k = 2 * side + (1 - constant); // the varying coordinate on that side
    double c0 = (*points)[0][k], c1 = (*points)[n - 1][k];
    if (c0 > c1) {
        const double t = c0;
        c0 = c1;
        c1 = t;
    }
    if (c1 - c0 < tiny)
        return 0;
    int removed = 0;
    for (int32_t i = n - 2; i >= 1; --i) {
        const double c = (*points)[i][k];
        if (c > c1 - tiny || c < c0 + tiny) {
            xar_remove(points, i, 1);
            ++removed;
        }
    }
    return removed;
}

int pnts_iso_code(const double (*points)[4], int32_t n) {
    const int a = rtes_isoline(points, n, 0);
    const int b = rtes_isoline(points, n, 1);
    if (a < 0 && b < 0)
        return 0;
    if (b < 0)
        return 1;
    if (a < 0)
        return 2;
    return 3 + 2 * a + b;
}

int edge_iso_code(const edge_record* edge) {
    if (edge == nullptr)
        return 0;
    return pnts_iso_code(edge->crv_pnt_arr, xar_count(&edge->crv_pnt_arr));
}

int trim_isoline_pnts(double (**points)[4]) {
    if (points == nullptr)
        return 0;
    for (int side = 0; side < 2; ++side) {
        const int32_t n = xar_count(points);
        if (n <= 3)
            return 0;
        const int constant = rtes_isoline(*points, n, side);
        if (constant >= 0)
            drop_pnts_beyond_ends(side, constant, points);
    }
    if (xar_count(points) <= 3)
        return 0;
    return pnts_iso_code(*points, xar_count(points));
}

void retess_borrow_ref_geoms(edge_record* edge, int32_t flags[2]) {
    for (int i = 0; i < 2; ++i) {
        flags[i] = 0;
        if (edge != nullptr && edge->crv_hdr_geom_ptr[i] == nullptr &&
            edge->ref_geom[i] != nullptr) {
            edge->crv_hdr_geom_ptr[i] = edge->ref_geom[i];
            flags[i] = 1;
        }
    }
}

void srf_param_search_box(double box[4], const geom_record* srf) {
    double scale[2] = {0, 0}, limit[2] = {0, 0};
    int32_t flag[2] = {0, 0};
    srf_param_limits(srf, scale, limit, flag);
    for (int k = 0; k < 2; ++k) {
        const bool angle = flag[k] && limit[k] == PARAM_ANGLE_LIMIT;
        const double half = angle ? rtes_angle_turns * limit[k] : rtes_open_box;
        box[k] = -half;
        box[2 + k] = half;
    }
}

int retesselate_edge_fit(geom_record* const srfs[2], double (**points)[4], int32_t type, double tol,
                         void* extra, int iso_code) {
    if (srfs == nullptr || points == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(points);
    if (n < 2)
        return RETESS_REFUSED;
    const auto set_nint = rtes_bound<retess_set_nint_fn>(RETESS_SRV_SET_NINT);
    const auto trace = rtes_bound<retess_trace_fn>(RETESS_SRV_TRACE);
    if (set_nint == nullptr || trace == nullptr)
        return K_FAILED;
    spl_data* data = alloc_spl_data();
    data->dim = 4;
    resize_spl_data(data, n);
    std::memcpy(data->pnts, *points, sizeof(double[4]) * static_cast<size_t>(n));
    const int ref_flag = edge_type_to_ref_flag(type);
    int status = set_nint(srfs[0], srfs[1], get_new_part_eps(), tol, ref_flag, iso_code);
    double* out = nullptr;
    if (status == K_OK) {
        double boxes[2][4];
        const bool with_boxes = cur_fix_is_on(rtes_fix_boxes) != 0;
        if (with_boxes) {
            srf_param_search_box(boxes[0], srfs[0]);
            srf_param_search_box(boxes[1], srfs[1]);
        }
        status = trace(data, srfs[0], srfs[1], ref_flag, with_boxes ? boxes : nullptr, &out, extra);
    }
    if (status == K_OK) {
        const int32_t m = xar_count(&out) / 4;
        auto* fresh = static_cast<double(*)[4]>(xar_alloc(m, sizeof(double[4]), 8));
        if (m > 0)
            std::memcpy(fresh, out, sizeof(double[4]) * static_cast<size_t>(m));
        const auto ends = rtes_bound<retess_ends_fn>(RETESS_SRV_ENDS_ON_SRFS);
        if (m < 2 || (ends != nullptr && !ends(srfs[0], srfs[1], fresh, m))) {
            xar_free(&fresh);
            status = RETESS_REFUSED;
        } else {
            xar_free(points);
            *points = fresh;
        }
    }
    xar_free(&out);
    release_spl_data(data);
    return status;
}

int retesselate_edge_pts(geom_record* const srfs[2], double (**points)[4], int32_t type, double tol,
                         void* extra) {
    const int iso = cur_fix_is_on(rtes_fix_trim) ? trim_isoline_pnts(points) : 0;
    return retesselate_edge_fit(srfs, points, type, tol, extra, iso);
}

int retesselate_edge(edge_record* edge, double tol) {
    if (edge == nullptr)
        return K_INVALID_INPUT;
    const int32_t saved_type = edge->type;
    int32_t borrowed[2] = {0, 0};
    if (cur_fix_is_on(rtes_fix_borrow_refs)) {
        retess_borrow_ref_geoms(edge, borrowed);
        if (borrowed[0] || borrowed[1]) {
            if (const auto cls = rtes_bound<retess_tangency_class_fn>(RETESS_SRV_TANGENCY_CLASS))
                cls(edge);
            const auto tangent = rtes_bound<retess_tangent_points_fn>(RETESS_SRV_TANGENT_POINTS);
            if (edge->type == NON_REFINABLE_EDGE ||
                (edge->type == NORMAL_EDGE && tangent != nullptr && tangent(edge) != 0)) {
                for (int i = 0; i < 2; ++i)
                    if (borrowed[i]) {
                        edge->crv_hdr_geom_ptr[i] = nullptr;
                        borrowed[i] = 0;
                    }
                edge->type = saved_type;
            }
        }
    }
    int status;
    if (edge->crv_hdr_geom_ptr[0] == nullptr || edge->crv_hdr_geom_ptr[1] == nullptr) {
        const auto one_sided = rtes_bound<retess_one_sided_fn>(RETESS_SRV_ONE_SIDED);
        status = one_sided != nullptr ? one_sided(edge, tol) : K_FAILED;
    } else {
        const int iso = cur_fix_is_on(rtes_fix_iso_code) ? edge_iso_code(edge) : 0;
        status = retesselate_edge_fit(edge->crv_hdr_geom_ptr, &edge->crv_pnt_arr, edge->type, tol,
                                      nullptr, iso);
    }
    for (int i = 0; i < 2; ++i)
        if (borrowed[i])
            edge->crv_hdr_geom_ptr[i] = nullptr;
    edge->type = saved_type;
    return status;
}

int retesselate_edge_opt(edge_record* edge, double tol, int code) {
    if (edge != nullptr && code != 0 && edge->crv_hdr_geom_ptr[0] != nullptr &&
        edge->crv_hdr_geom_ptr[1] != nullptr)
        return retesselate_edge_fit(edge->crv_hdr_geom_ptr, &edge->crv_pnt_arr, edge->type, tol,
                                    nullptr, code);
    return retesselate_edge(edge, tol);
}

} // extern "C"
