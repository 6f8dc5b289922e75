// Derivative arrays of Hermite spline surfaces. Every grid line is one cubic spline: the u
// tangents are the derivatives of the splines through the points along u, the v tangents along
// v, and the mixed derivatives the derivatives of the tangent fields across them. The mixed
// derivatives take two passes: the first gives them on two opposite boundary lines (or, for a
// closed direction, everywhere), the second fills the lines across with both ends given, so
// that the first pass's values stand.
#include <spline/splsrf_derivs.h>

#include <geometry/srf_prim.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/spline_compute.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

constexpr int32_t k_sd_code_closed = 4;
constexpr int32_t k_sd_code_both = 3;
constexpr int32_t k_sd_xyz = static_cast<int32_t>(sizeof(double[3]));
constexpr int32_t k_sd_growth = 4;
constexpr double k_sd_match_rel = 1e-9;
constexpr double k_sd_match_abs = 1e-14;

using sd_vec = double[3];

// The spline through `n` vectors of `values` (`stride` apart from `base`) at `params`: its
// derivatives go to the same places of `ders`, whose given ends (by `code`) are read there.
void sd_line(const sd_vec* values, sd_vec* ders, int32_t n, int32_t stride, int32_t base,
             const double* params, int32_t code) {
    std::vector<double> pts(size_t(n) * 3), tans(size_t(n) * 3);
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) {
            pts[size_t(k) * 3 + c] = values[base + k * stride][c];
            tans[size_t(k) * 3 + c] = ders[base + k * stride][c];
        }
    if (compute_spline(n, 1, 3, pts.data(), 1, params, code, tans.data()) != 0)
        return;
    for (int32_t k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            ders[base + k * stride][c] = tans[size_t(k) * 3 + c];
}

// Every u line (a column, nu vectors nv apart) or every v line (a row, nv contiguous vectors).
void sd_all_u_lines(const sd_vec* values, sd_vec* ders, int32_t nu, int32_t nv, const double* up,
                    int32_t code) {
    for (int32_t iv = 0; iv < nv; ++iv)
        sd_line(values, ders, nu, nv, iv, up, code);
}
void sd_all_v_lines(const sd_vec* values, sd_vec* ders, int32_t nu, int32_t nv, const double* vp,
                    int32_t code) {
    for (int32_t iu = 0; iu < nu; ++iu)
        sd_line(values, ders, nv, 1, iu * nv, vp, code);
}

// The end code of a line whose start and end corners are kept or not.
int32_t sd_corner_code(int32_t start, int32_t end) {
    return (start != 0 ? 1 : 0) | (end != 0 ? 2 : 0);
}

bool sd_grid(const prim_splsrf* s, int32_t& nu, int32_t& nv) {
    nu = xar_count(&s->u_params);
    nv = xar_count(&s->v_params);
    return nu >= 2 && nv >= 2 && xar_count(&s->i_points) == nu * nv;
}

bool sd_resize(void* holder, int32_t count) {
    return xar_alloc_or_resize(holder, count, k_sd_xyz, k_sd_growth) != nullptr;
}

} // namespace

extern "C" {

void splsrf_calc_derivs(prim_splsrf* srf, const int32_t end_codes[2], const int32_t corners[4],
                        int32_t boundary_dir, int32_t keep) {
    if (srf == nullptr || end_codes == nullptr || corners == nullptr)
        return;
    int32_t nu = 0, nv = 0;
    if (!sd_grid(srf, nu, nv))
        return;
    const int32_t n = nu * nv;
    const double* up = srf->u_params;
    const double* vp = srf->v_params;
    if ((keep & SPLSRF_KEEP_U_TANGTS) == 0) {
        if (!sd_resize(&srf->u_tangts, n))
            return;
        sd_all_u_lines(srf->i_points, srf->u_tangts, nu, nv, up, end_codes[0]);
    }
    if ((keep & SPLSRF_KEEP_V_TANGTS) == 0) {
        if (!sd_resize(&srf->v_tangts, n))
            return;
        sd_all_v_lines(srf->i_points, srf->v_tangts, nu, nv, vp, end_codes[1]);
    }
    if (xar_count(&srf->u_tangts) != n || xar_count(&srf->v_tangts) != n ||
        !sd_resize(&srf->uv_deriv, n))
        return;
    sd_vec* twist = srf->uv_deriv;
    if (end_codes[1] == k_sd_code_closed) {
        sd_all_v_lines(srf->u_tangts, twist, nu, nv, vp, k_sd_code_closed);
        sd_all_u_lines(srf->v_tangts, twist, nu, nv, up, k_sd_code_both);
    } else if (end_codes[0] == k_sd_code_closed) {
        sd_all_u_lines(srf->v_tangts, twist, nu, nv, up, k_sd_code_closed);
        sd_all_v_lines(srf->u_tangts, twist, nu, nv, vp, k_sd_code_both);
    } else if (boundary_dir == 1) {
        // The first and the last row, each keeping its own prescribed corners.
        sd_line(srf->u_tangts, twist, nv, 1, 0, vp, sd_corner_code(corners[0], corners[1]));
        sd_line(srf->u_tangts, twist, nv, 1, (nu - 1) * nv, vp,
                sd_corner_code(corners[2], corners[3]));
        sd_all_u_lines(srf->v_tangts, twist, nu, nv, up, k_sd_code_both);
    } else {
        // The first and the last column: a column's start is the first row, its end the last.
        sd_line(srf->v_tangts, twist, nu, nv, 0, up, sd_corner_code(corners[0], corners[2]));
        sd_line(srf->v_tangts, twist, nu, nv, nv - 1, up, sd_corner_code(corners[1], corners[3]));
        sd_all_v_lines(srf->u_tangts, twist, nu, nv, vp, k_sd_code_both);
    }
}

void splsrf_calc_derivs_dflt(prim_splsrf* srf) {
    if (srf == nullptr)
        return;
    static const int32_t none[4] = {0, 0, 0, 0};
    const int32_t codes[2] = {srf->tan_cond[0], srf->tan_cond[1]};
    splsrf_calc_derivs(srf, codes, none,
                       xar_count(&srf->u_params) >= xar_count(&srf->v_params) ? 1 : 0, 0);
}

void splsrf_calc_derivs_fixed_corners(prim_splsrf* srf) {
    if (srf == nullptr)
        return;
    static const int32_t all[4] = {3, 3, 3, 3};
    const int32_t codes[2] = {srf->tan_cond[0], srf->tan_cond[1]};
    splsrf_calc_derivs(srf, codes, all,
                       xar_count(&srf->u_params) >= xar_count(&srf->v_params) ? 1 : 0, 0);
}

void splsrf_calc_all_derivs(prim_splsrf* srf, const int32_t end_codes[2], const int32_t corners[4],
                            int32_t boundary_dir) {
    splsrf_calc_derivs(srf, end_codes, corners, boundary_dir, 0);
}

int splsrf_derivs_match_end_data(const prim_splsrf* srf) {
    if (srf == nullptr)
        return 0;
    int32_t nu = 0, nv = 0;
    if (!sd_grid(srf, nu, nv))
        return 0;
    const int32_t n = nu * nv;
    if (xar_count(&srf->u_tangts) != n || xar_count(&srf->v_tangts) != n ||
        xar_count(&srf->uv_deriv) != n)
        return 0;
    prim_splsrf trial{};
    trial.tan_cond[0] = srf->tan_cond[0] == k_sd_code_closed ? k_sd_code_closed : k_sd_code_both;
    trial.tan_cond[1] = srf->tan_cond[1] == k_sd_code_closed ? k_sd_code_closed : k_sd_code_both;
    xar_copy(&srf->i_points, &trial.i_points);
    xar_copy(&srf->u_tangts, &trial.u_tangts);
    xar_copy(&srf->v_tangts, &trial.v_tangts);
    xar_copy(&srf->uv_deriv, &trial.uv_deriv);
    xar_copy(&srf->u_params, &trial.u_params);
    xar_copy(&srf->v_params, &trial.v_params);
    static const int32_t all[4] = {1, 1, 1, 1};
    splsrf_calc_derivs(&trial, trial.tan_cond, all, 0, 0);
    int match = 1;
    const sd_vec* own[3] = {srf->u_tangts, srf->v_tangts, srf->uv_deriv};
    const sd_vec* rebuilt[3] = {trial.u_tangts, trial.v_tangts, trial.uv_deriv};
    for (int32_t k = 0; k < n && match; ++k)
        for (int a = 0; a < 3 && match; ++a) {
            const double* v = own[a][k];
            const double scale = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
            for (int c = 0; c < 3 && match; ++c)
                if (!float_equal_eps_zero_eps_mod(v[c], rebuilt[a][k][c], scale, k_sd_match_rel,
                                                  k_sd_match_abs))
                    match = 0;
        }
    for (void* holder : {static_cast<void*>(&trial.i_points), static_cast<void*>(&trial.u_tangts),
                         static_cast<void*>(&trial.v_tangts), static_cast<void*>(&trial.uv_deriv),
                         static_cast<void*>(&trial.u_params), static_cast<void*>(&trial.v_params)})
        xar_free(holder);
    return match;
}

void splsrf_copy_corner_twists(const prim_splsrf* src, prim_splsrf* dst) {
    if (src == nullptr || dst == nullptr)
        return;
    const int32_t snu = xar_count(&src->u_params), snv = xar_count(&src->v_params);
    const int32_t dnu = xar_count(&dst->u_params), dnv = xar_count(&dst->v_params);
    if (snu < 1 || snv < 1 || dnu < 1 || dnv < 1 || xar_count(&src->uv_deriv) < snu * snv ||
        xar_count(&dst->uv_deriv) < dnu * dnv)
        return;
    const int32_t s_at[4] = {0, snv - 1, (snu - 1) * snv, snu * snv - 1};
    const int32_t d_at[4] = {0, dnv - 1, (dnu - 1) * dnv, dnu * dnv - 1};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            dst->uv_deriv[d_at[k]][c] = src->uv_deriv[s_at[k]][c];
}

} // extern "C"
