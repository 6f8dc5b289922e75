// The tweak's registered tangency points and the services the numeric intersection asks of them.
#include <features/tweak_tangency.h>

#include <intersect/nint_fcn.h>
#include <intersect/nint_status.h>

#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/part_accuracy.h>

#include <cmath>

namespace {

// One registered contact: a point on either side.
struct tweak_tangency_entry {
    double pnt[2][3];
};

tweak_tangency_entry* g_tweak_tangency = nullptr; // growable array

bool ttg_finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

int tweak_tangency_pnt_add(const double p0[3], const double p1[3]) {
    if (p0 == nullptr || p1 == nullptr || !ttg_finite(p0, 3) || !ttg_finite(p1, 3))
        return K_INVALID_INPUT;
    if (g_tweak_tangency == nullptr)
        g_tweak_tangency =
            static_cast<tweak_tangency_entry*>(xar_alloc(0, sizeof(tweak_tangency_entry), 8));
    tweak_tangency_entry entry{};
    copy_vector(p0, entry.pnt[0]);
    copy_vector(p1, entry.pnt[1]);
    if (g_tweak_tangency == nullptr || xar_append(&g_tweak_tangency, 1, &entry) == nullptr)
        return K_FAILED;
    return 0;
}

void tweak_tangency_pnts_clear(void) {
    xar_free(&g_tweak_tangency);
}

int tweak_tangency_pnts_count(void) {
    return xar_count(&g_tweak_tangency);
}

int pnt_near_known_tangency(const double x[4], const geom_record* srf1, const geom_record* srf2,
                            int which, double* ratio) {
    if (x == nullptr || srf1 == nullptr || srf2 == nullptr || (which != 0 && which != 1) ||
        !ttg_finite(x, 4))
        return 0;
    const int count = xar_count(&g_tweak_tangency);
    if (count == 0)
        return 0;
    double p1[3], p2[3], n1[3], n2[3];
    if (eval_srf(srf1, x, p1, nullptr, nullptr, n1) != 0 ||
        eval_srf(srf2, x + 2, p2, nullptr, nullptr, n2) != 0)
        return 0;
    if (!(std::fabs(dot(n1, n2)) >= TWEAK_TANGENCY_COS))
        return 0;
    const double e = get_new_part_eps();
    const double gap = which == 1 ? 5.0 * e : e;
    if (!(dist_sqr(p1, p2) <= gap * gap))
        return 0;
    const double radius = which == 1 ? 10.0 * e : 100.0 * e;
    const double r_sq = radius * radius;
    double best = -1.0;
    for (int i = 0; i < count; ++i) {
        const double d_sq = dist_sqr(p1, g_tweak_tangency[i].pnt[which]);
        if (d_sq <= r_sq && (best < 0.0 || d_sq < best))
            best = d_sq;
    }
    if (best < 0.0)
        return 0;
    if (ratio != nullptr)
        *ratio = best / r_sq;
    return 1;
}

int srf_pair_pnt_step(geom_record* const srfs[2], int mode, double uv[4], const double step[4],
                      int reserved) {
    (void)reserved;
    if (srfs == nullptr || srfs[0] == nullptr || srfs[1] == nullptr || uv == nullptr ||
        step == nullptr)
        return K_INVALID_INPUT;
    const nint_fcn* rec = get_nint_fcn();
    if (rec->srf1 != srfs[0] || rec->srf2 != srfs[1])
        set_nint_fcn_std(srfs[0], srfs[1], get_new_part_eps());
    for (int i = 0; i < 4; ++i)
        uv[i] += step[i];
    int status = 6;
    return nint_pnt_status_step(mode, uv, step, &status);
}
