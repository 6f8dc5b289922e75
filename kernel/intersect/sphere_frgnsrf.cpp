// The evaluator of the kernel's sphere surfaces.
#include <intersect/sphere_frgnsrf.h>

int eval_sphere_frgnsrf(intptr_t frgn_id, const double uv[2], double point[3], double der1[2][3],
                        double der2[3][3], double normal[3]) {
    const auto* sphere = reinterpret_cast<const sphere_frgn_data*>(frgn_id);
    if (sphere == nullptr || uv == nullptr)
        return 0;
    eval_sphere_data(sphere, uv, point, der1, der2, normal);
    return 0;
}
