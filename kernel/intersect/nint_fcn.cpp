// The numeric intersection record of the current surface pair, its set-up and the evaluation
// function every marching and refinement step of the pair goes through.
#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_outline.h>
#include <topology/srf_sing_find.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

nint_fcn g_nint{};
int g_nint_special = 0;

// Compatibility fixes the evaluation reads.
constexpr int32_t NINT_FIX_MARK_FLAGGED = 2099;    // record 303 for a flagged tangent point
constexpr int32_t NINT_FIX_ANALYTIC_TRANSV = 2175; // analytic pairs stay transversal when close

// Below this sine of the angle between the normals the pair is treated as tangent.
constexpr double NINT_TANGENT_SINE = 0.0014;
// Shorter directions are not usable.
constexpr double NINT_DIR_MIN = 1e-9;
// Singular-line band: a fraction of the line's parameter half-width on either side.
constexpr double NINT_BAND_FRACTION = 0.3;

// Reads the singular iso-lines of the surface into slot `side` of the record.
void nint_read_sing_lines(const geom_record* srf, int side) {
    double params[SRF_SING_FIND_MAX];
    int32_t dirs[SRF_SING_FIND_MAX];
    double widths[SRF_SING_FIND_MAX];
    int n = srf != nullptr ? all_srf_sing_lines(srf, params, dirs, widths) : 0;
    if (n > NINT_MAX_SING) {
        if (get_run_mode() != 0)
            iqel_printf("set_nint_fcn: ignoring more then 4 singularities.\n");
        n = NINT_MAX_SING;
    }
    if (n < 0)
        n = 0;
    g_nint.n_sing[side] = n;
    for (int i = 0; i < n; ++i) {
        g_nint.sing_dir[side][i] = dirs[i];
        g_nint.sing_band[side][i][0] = params[i] - NINT_BAND_FRACTION * widths[i];
        g_nint.sing_band[side][i][1] = params[i] + NINT_BAND_FRACTION * widths[i];
    }
}

// A surface's outline that has collapsed is recomputed over its uv envelope (not for reference
// geometry), so that a degenerate box never bounds the intersection.
void nint_refresh_outline(geom_record* srf) {
    if (srf == nullptr || srf->boundary_type == BOUNDARY_REF_GEOM)
        return;
    const double extent = (srf->outline[1][0] - srf->outline[0][0]) +
                          (srf->outline[1][1] - srf->outline[0][1]) +
                          (srf->outline[1][2] - srf->outline[0][2]);
    if (extent <= 0.001 * get_part_size())
        surface_outline(srf, &srf->envlp[0][0], nullptr, srf->outline);
}

// The box of interest: both outlines joined and widened by 100 part sizes.
void nint_form_box(const geom_record* s1, const geom_record* s2) {
    const double margin = 100.0 * get_part_size();
    for (int j = 0; j < 3; ++j) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (const geom_record* s : {s1, s2}) {
            if (s == nullptr)
                continue;
            lo = std::fmin(lo, s->outline[0][j]);
            hi = std::fmax(hi, s->outline[1][j]);
        }
        g_nint.box_min[j] = lo - margin;
        g_nint.box_max[j] = hi + margin;
    }
}

bool nint_outside_box(const double p[3]) {
    for (int j = 0; j < 3; ++j)
        if (!(p[j] >= g_nint.box_min[j] && p[j] <= g_nint.box_max[j]))
            return true;
    return false;
}

// Point, unit derivatives and unit oriented normal of one surface into the frame; the raw
// derivatives into d1. False when the surface cannot be evaluated there.
bool nint_eval_one(const geom_record* srf, const double uv[2], double* pnt, double* tu, double* tv,
                   double* norm, double d1[6]) {
    if (srf == nullptr || eval_srf(srf, uv, pnt, d1, nullptr, norm) != K_OK)
        return false;
    normalize_vector(d1, tu);
    normalize_vector(d1 + 3, tv);
    return true;
}

// The 3D direction w = e1 Su + e2 Sv of surface 1, or of surface 2 when that is too short, and
// the outputs scaled to unit length. NINT_TANGENT_CONTACT, or NINT_NO_DIRECTION when both are
// too short.
int nint_dir_from_params(const double e[4], const double d1[6], const double d2[6], double* par_dir,
                         double* dir) {
    double w[3];
    lincom(e[0], d1, e[1], d1 + 3, w);
    double len = vector_length(w);
    if (len < NINT_DIR_MIN) {
        lincom(e[2], d2, e[3], d2 + 3, w);
        len = vector_length(w);
        if (len < NINT_DIR_MIN)
            return NINT_NO_DIRECTION;
    }
    if (dir != nullptr)
        scvec(1.0 / len, w, dir);
    if (par_dir != nullptr)
        for (int i = 0; i < 4; ++i)
            par_dir[i] = e[i] / len;
    return NINT_TANGENT_CONTACT;
}

// The parameters (a, b) with a Su + b Sv = w, by cross products; false when Su x Sv is too short
// (strictly below the limit, or at most the limit when `closed`).
bool nint_param_of_dir(const double d[6], const double w[3], double ab[2], bool closed) {
    double n[3], t[3];
    cross(d, d + 3, n);
    const double nn = dot(n, n);
    if (closed ? !(nn > 1e-18) : !(nn >= 1e-18))
        return false;
    cross(w, d + 3, t);
    ab[0] = dot(t, n) / nn;
    cross(d, w, t);
    ab[1] = dot(t, n) / nn;
    return true;
}

template <typename F>
F nint_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

} // namespace

int set_nint_fcn(const geom_record* srf1_in, const geom_record* srf2_in, double eps,
                 double step_factor, int cntr_mode, int proj_mode, int relax_tangency) {
    // The record names the surfaces it works on; only their cached outlines are refreshed.
    geom_record* srf1 = const_cast<geom_record*>(srf1_in);
    geom_record* srf2 = const_cast<geom_record*>(srf2_in);
    g_nint.proj_mode = proj_mode;
    g_nint.relax_tangency = relax_tangency;
    // A surface that stays in its slot keeps the singular lines read for it before.
    if (srf1 != g_nint.srf1)
        nint_read_sing_lines(srf1, 0);
    if (srf2 != g_nint.srf2)
        nint_read_sing_lines(srf2, 1);
    g_nint.eps = eps;
    g_nint.srf1 = srf1;
    g_nint.srf2 = srf2;
    g_nint.step_factor = step_factor;
    g_nint.cntr_mode = cntr_mode;
    nint_refresh_outline(srf1);
    nint_refresh_outline(srf2);
    nint_form_box(srf1, srf2);
    return K_OK;
}

int set_nint_fcn_std(const geom_record* srf1, const geom_record* srf2, double eps) {
    return set_nint_fcn(srf1, srf2, eps, 1.0, 6, 0, 0);
}

int set_nint_fcn_refit(const geom_record* srf1, const geom_record* srf2, double eps,
                       double step_factor, int cntr_mode, int proj_mode) {
    return set_nint_fcn(srf1, srf2, eps, step_factor, cntr_mode, proj_mode, 0);
}

nint_fcn* get_nint_fcn(void) {
    return &g_nint;
}

void nint_fcn_reset(void) {
    g_nint.srf1 = nullptr;
    g_nint.srf2 = nullptr;
    g_nint.proj_mode = 0;
    g_nint.relax_tangency = 0;
}

int nint_set_dir(const double vec[3]) {
    if (vec == nullptr)
        return K_FAILED;
    copy_vector(vec, g_nint.dir);
    return K_OK;
}

void nint_set_tangent_dir(const double vec[3]) {
    nint_set_dir(vec);
}

void nint_mark_special(int code) {
    g_nint_special = code;
}

int nint_special_code(void) {
    return g_nint_special;
}

void nint_special_clear(void) {
    g_nint_special = 0;
}

int nint_param_degenerate(const nint_fcn* rec, int side, int k, const double uv[2]) {
    if (rec == nullptr || uv == nullptr || side < 0 || side > 1 || k < 0 || k > 1)
        return 0;
    const double other = uv[1 - k];
    const int n = rec->n_sing[side] < NINT_MAX_SING ? rec->n_sing[side] : NINT_MAX_SING;
    for (int i = 0; i < n; ++i)
        if (rec->sing_dir[side][i] == k && other > rec->sing_band[side][i][0] &&
            other < rec->sing_band[side][i][1])
            return 1;
    return 0;
}

int nint_fcn_eval(const double uv[4], double* par_dir, void*, void*, double* pnt, double* dir,
                  int type) {
    const bool mark_flagged = cur_fix_is_on(NINT_FIX_MARK_FLAGGED) != 0;
    const bool analytic_transversal = cur_fix_is_on(NINT_FIX_ANALYTIC_TRANSV) != 0;
    geom_record* s1 = g_nint.srf1;
    geom_record* s2 = g_nint.srf2;
    if (type == NINT_EVAL_NEAR_EPS)
        return dist(g_nint.pnt1, g_nint.pnt2) < g_nint.eps ? 1 : 0;
    if (type == NINT_EVAL_NEAR_PART_EPS)
        return dist(g_nint.pnt1, g_nint.pnt2) < get_cur_part_eps() ? 1 : 0;
    if (uv == nullptr || s1 == nullptr || s2 == nullptr)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(uv[i]))
            return -1;
    double d1[6], d2[6];
    if (!nint_eval_one(s1, uv, g_nint.pnt1, g_nint.tan1u, g_nint.tan1v, g_nint.norm1, d1) ||
        !nint_eval_one(s2, uv + 2, g_nint.pnt2, g_nint.tan2u, g_nint.tan2v, g_nint.norm2, d2))
        return -1;
    if (nint_outside_box(g_nint.pnt1) || nint_outside_box(g_nint.pnt2))
        return -1;
    if (type == NINT_EVAL_SCALE) {
        if (par_dir != nullptr) {
            par_dir[0] *= vector_length(d1);
            par_dir[1] *= vector_length(d1 + 3);
            par_dir[2] *= vector_length(d2);
            par_dir[3] *= vector_length(d2 + 3);
        }
        return K_OK;
    }
    if (pnt != nullptr)
        copy_vector(g_nint.pnt1, pnt);

    int result = K_OK;
    bool flagged = false;
    if (type == NINT_EVAL_TANGENT_DIR_1 || type == NINT_EVAL_TANGENT_DIR_2) {
        if (dir == nullptr && par_dir == nullptr)
            return K_OK;
        const auto sel = nint_bound<nint_tangent_dir_sel_fn>(NINT_SRV_TANGENT_DIR_SEL);
        double e[4] = {0, 0, 0, 0};
        int st = sel != nullptr ? sel(s1, s2, uv, e, type - 1) : K_FAILED;
        if (st == 2)
            st = sel(s1, s2, uv, e, 3);
        if (st != 0)
            return st;
        result = nint_dir_from_params(e, d1, d2, par_dir, dir);
    } else if (type == NINT_EVAL_DIR || type == NINT_EVAL_DIR_ISOLATED) {
        double c[3], w[3];
        cross(g_nint.norm1, g_nint.norm2, c);
        const double s = vector_length(c);
        const bool unnormalisable = normalize_vector(c, w) != 0;
        const bool both_simple = is_analytic_or_linear_ruled(s1) && is_analytic_or_linear_ruled(s2);
        const bool tangential = (both_simple && unnormalisable) ||
                                (s < NINT_TANGENT_SINE && !(both_simple && analytic_transversal));
        if (tangential) {
            const auto k3 = nint_bound<nint_tangent_dir_k3_fn>(NINT_SRV_TANGENT_DIR_K3);
            double e[4] = {0, 0, 0, 0};
            int flag = 0;
            result = k3 != nullptr ? k3(s1, s2, uv, e, &flag) : K_FAILED;
            flagged = flag != 0;
            if (result == 0) {
                double pd[4], dd[3];
                result = nint_dir_from_params(e, d1, d2, pd, dd);
                if (result == NINT_TANGENT_CONTACT) {
                    if (dir != nullptr)
                        copy_vector(dd, dir);
                    if (par_dir != nullptr)
                        std::memcpy(par_dir, pd, sizeof pd);
                    if (type == NINT_EVAL_DIR_ISOLATED && flagged)
                        result = NINT_ISOLATED_TANGENT;
                }
            }
        } else {
            if (dir != nullptr)
                copy_vector(w, dir);
            if (par_dir == nullptr)
                return K_OK;
            double ab1[2], ab2[2];
            if (nint_param_of_dir(d1, w, ab1, false) && nint_param_of_dir(d2, w, ab2, true)) {
                par_dir[0] = ab1[0];
                par_dir[1] = ab1[1];
                par_dir[2] = ab2[0];
                par_dir[3] = ab2[1];
                return K_OK;
            }
            result = -1;
        }
    } else {
        return K_OK;
    }
    nint_mark_special(NINT_SPECIAL_TANGENT);
    if (mark_flagged && type == NINT_EVAL_DIR && flagged && result == NINT_TANGENT_CONTACT)
        nint_mark_special(NINT_SPECIAL_TANGENT_FLAG);
    return result;
}
