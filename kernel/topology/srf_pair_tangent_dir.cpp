// The direction of the intersection curve of two surfaces where they touch: the newer solver of
// the numeric intersection, or the older branch-direction method by name.
#include <topology/srf_pair_tangent_dir.h>

#include <geometry/srf_eval.h>
#include <intersect/nint_cn_eqs.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t SPTD_FIX_NEW_SOLVER = 1493; // the second-order solver of the pair's equations

} // namespace

int srf_pair_tangent_dir_sel(const geom_record* srf1, const geom_record* srf2, const double uv[4],
                             double* out4, int kind) {
    if (srf1 == nullptr || srf2 == nullptr || uv == nullptr || kind < 1 || kind > 3)
        return K_INVALID_INPUT;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(uv[i]))
            return K_INVALID_INPUT;
    if (cur_fix_is_on(SPTD_FIX_NEW_SOLVER))
        return srf_srf_tangent_dir(srf1, srf2, uv, out4, kind, nullptr);
    double der1[12], der2[18], normals[6];
    int st = eval_srf(srf1, uv, nullptr, der1, der2, normals);
    if (st == K_OK)
        st = eval_srf(srf2, uv + 2, nullptr, der1 + 6, der2 + 9, normals + 3);
    if (st != K_OK)
        return st;
    const tal_func fn = tal_call(NINT_TANGENT_CONTACT_BRANCH_DIR_NAME);
    if (fn == tal_call_get_default())
        return K_NOT_IMPLEMENTED;
    double e[4] = {0, 0, 0, 0}, dir3[3];
    st = reinterpret_cast<tangent_contact_branch_dir_fn>(fn)(kind, srf1->geom_type, srf2->geom_type,
                                                             der1, der2, normals, e, dir3, nullptr);
    if (st == 0 && out4 != nullptr)
        std::memcpy(out4, e, sizeof e);
    return st;
}

int srf_srf_tangent_dir_k3(const geom_record* srf1, const geom_record* srf2, const double uv[4],
                           double* out4, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (uv == nullptr)
        return K_INVALID_INPUT;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(uv[i]))
            return K_INVALID_INPUT;
    return srf_srf_tangent_dir(srf1, srf2, uv, out4, 3, flag);
}
