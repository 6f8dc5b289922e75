// The split record of ruled surfaces at their singular lines, and degenerate points of surfaces.
#include <topology/srf_sing_split.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_arc_recog.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>
#include <spline/splsrf_corner.h>
#include <store/geom_records.h>
#include <topology/srf_sing_find.h>

#include <algorithm>

namespace {

constexpr double SSS_EPS = 1e-9;

double sss_len2(const double* v) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Samples both curves of a ruled surface at the larger step count: a curve that stops (its
// derivative vanishes) or runs along the ruling makes the surface's derivatives parallel.
int sss_ruled_degenerate(const geom_record* srf, double uv[2]) {
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    if (r.curve_1 == nullptr || r.curve_2 == nullptr)
        return 0;
    const int n = std::max({2, static_cast<int>(get_ent_num_steps(r.curve_1)),
                            static_cast<int>(get_ent_num_steps(r.curve_2))});
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        // The curves' points and derivatives as the surface places them: v = 0 is curve_1,
        // v = 1 curve_2 (with the lift).
        double p[2][3], d[2][6];
        bool ok = true;
        for (int j = 0; j < 2 && ok; ++j) {
            const double at[2] = {t, static_cast<double>(j)};
            ok = eval_srf(srf, at, p[j], d[j], nullptr, nullptr) == K_OK;
        }
        if (!ok)
            continue;
        const double ruling[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        for (int j = 0; j < 2; ++j) {
            const double* der = d[j]; // Su along curve j
            const bool hit = sss_len2(der) < SSS_EPS ||
                             (sss_len2(ruling) >= SSS_EPS && is_vec_almost_par(der, ruling) != 0);
            if (!hit)
                continue;
            if (uv != nullptr) {
                uv[0] = t;
                uv[1] = j;
            }
            return 1;
        }
    }
    return 0;
}

int sss_bspline_degenerate(const geom_record* srf, double uv[2]) {
    const prim_b_splsrf& b = srf->srf_prim_ptr->b_splsrf;
    const double* us = b.u_params;
    const double* vs = b.v_params;
    if (us == nullptr || vs == nullptr)
        return 0;
    const int nu = xar_count(&us), nv = xar_count(&vs);
    if (nu < 1 || nv < 1)
        return 0;
    const double corners[4][2] = {
        {us[0], vs[0]}, {us[0], vs[nv - 1]}, {us[nu - 1], vs[0]}, {us[nu - 1], vs[nv - 1]}};
    for (const auto& c : corners) {
        double d1[6];
        if (eval_srf(srf, c, nullptr, d1, nullptr, nullptr) != K_OK)
            continue;
        if (is_vec_almost_par(d1, d1 + 3) == 0)
            continue;
        if (uv != nullptr) {
            uv[0] = c[0];
            uv[1] = c[1];
        }
        return 1;
    }
    return 0;
}

// The rebuilds of the ruled-surface code, reached by name.
int sss_rebuild(bool second, sing_split_info* info, const double* range, const geom_record* srf,
                srf_prim** out) {
    const tal_func fn =
        tal_call(second ? RULED_FROM_KIND_CURVES_2_NAME : RULED_FROM_KIND_CURVES_NAME);
    if (fn == tal_call_get_default())
        return K_NOT_IMPLEMENTED;
    if (second)
        return reinterpret_cast<ruled_from_kind_curves_2_fn>(fn)(range, srf, out, info);
    return reinterpret_cast<ruled_from_kind_curves_fn>(fn)(info, range, srf, out);
}

} // namespace

int alloc_sing_info(sing_split_info** holder) {
    if (holder == nullptr)
        return K_INVALID_INPUT;
    auto* info = static_cast<sing_split_info*>(getmem(sizeof(sing_split_info)));
    info->kind = 0;
    info->swap = -1;
    info->variant = -1;
    info->requested = -1;
    info->link = nullptr;
    *holder = info;
    return K_OK;
}

void free_sing_info(sing_split_info** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    rlsmem(*holder);
    *holder = nullptr;
}

void set_sing_info_link(sing_split_info* info, void* link) {
    if (info != nullptr)
        info->link = link;
}

int srf_degenerate_point(const geom_record* srf, double uv[2]) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    switch (srf->geom_type) {
    case SPLSRF:
        return splsrf_degenerate_corner(&srf->srf_prim_ptr->splsrf, uv);
    case RULED_SRF:
        return sss_ruled_degenerate(srf, uv);
    case B_SPLSRF:
        return sss_bspline_degenerate(srf, uv);
    default:
        return 0;
    }
}

int srf_sing_info(const geom_record* srf, srf_prim** result, sing_split_info* info, int a) {
    if (srf == nullptr || result == nullptr || info == nullptr || srf->srf_prim_ptr == nullptr ||
        srf->geom_type != RULED_SRF)
        return K_INVALID_INPUT;
    *result = nullptr;
    info->kind = 0;
    info->swap = -1;
    srf_sing_lines lines;
    const int n = calc_sing(srf, &srf->envlp[0][0], &lines);
    if (n == 0)
        return 0;
    if (n > 2)
        return K_DEGENERATE;
    const prim_ruled_srf& r = srf->srf_prim_ptr->ruled_srf;
    if (n == 1) {
        if (lines.dir[0] == 0)
            return K_DEGENERATE;
    } else if (a < 0) {
        if (lines.dir[0] != 1 || lines.dir[1] != 1)
            return K_DEGENERATE;
        const bool straight =
            entity_is_line(r.curve_1, nullptr) || entity_is_line(r.curve_2, nullptr);
        return sss_rebuild(!straight, info, nullptr, srf, result);
    }
    if (a >= 0)
        info->requested = a;
    // The curves' directions at the line: running against each other, the second rebuild.
    const double param = lines.param[0];
    double p1[3], d1[3], p2[3], d2[3];
    if (r.curve_1 == nullptr || r.curve_2 == nullptr ||
        eval_section_entity(r.curve_1, param, p1, d1, nullptr) != K_OK ||
        eval_section_entity(r.curve_2, param, p2, d2, nullptr) != K_OK)
        return K_DEGENERATE;
    return sss_rebuild(isvecpar(d1, d2) == -1, info, &param, srf, result);
}
