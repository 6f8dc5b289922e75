// The branch direction of a contact of two surfaces, with its 3D direction.
#include <topology/tangent_contact_branch.h>

#include <geometry/srf_prim.h>
#include <intersect/nint_cn_eqs.h>
#include <kernel/status.h>
#include <qb/registry.h>

#include <cmath>
#include <cstring>

namespace {

// Below this a 3D direction has no length.
constexpr double tcbd_zero_len = 1e-9;

// w = a Su + b Sv and its length.
double tcbd_along(const double* su, const double* sv, double a, double b, double w[3]) {
    for (int i = 0; i < 3; ++i)
        w[i] = a * su[i] + b * sv[i];
    return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

} // namespace

int tangent_contact_branch_dir(int kind, int32_t type1, int32_t type2, const double der1[12],
                               const double der2[18], const double normals[6], double uv_dir[4],
                               double dir3[3], int32_t* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (der1 == nullptr || der2 == nullptr || normals == nullptr || uv_dir == nullptr ||
        dir3 == nullptr || kind < 1 || kind > 3)
        return K_INVALID_INPUT;
    const tal_func fn = tal_call(NINT_SOLVE_TANGENT_DIR_NAME);
    if (fn == tal_call_get_default())
        return K_NOT_IMPLEMENTED;
    // A plane does not bend: rounding in its evaluated second derivatives would only blur the
    // difference of the two forms.
    double d2[18];
    std::memcpy(d2, der2, sizeof d2);
    if (type1 == PLANE)
        std::memset(d2, 0, 9 * sizeof(double));
    if (type2 == PLANE)
        std::memset(d2 + 9, 0, 9 * sizeof(double));
    double e[4];
    int32_t status2 = 0;
    const int st = reinterpret_cast<solve_tangent_dir_fn>(fn)(kind, der1, d2, normals, e, &status2);
    if (st != K_OK)
        return st;
    double w[3];
    double len = tcbd_along(der1, der1 + 3, e[0], e[1], w);
    if (!(len >= tcbd_zero_len))
        len = tcbd_along(der1 + 6, der1 + 9, e[2], e[3], w);
    if (!(len >= tcbd_zero_len) || !std::isfinite(len))
        return K_DEGENERATE;
    for (int i = 0; i < 3; ++i)
        dir3[i] = w[i] / len;
    std::memcpy(uv_dir, e, sizeof e);
    if (flag != nullptr && status2 == -2)
        *flag = 1;
    return K_OK;
}
