// The evaluator of the kernel's sphere surfaces.
#include <intersect/sphere_frgnsrf.h>

#include <cmath>

namespace {

// Below this evaluation radius the sphere has collapsed to its centre.
constexpr double ZERO_RADIUS = 1e-9;

// a X + b Y + c Z
void combine(const double axes[3][3], double a, double b, double c, double out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = a * axes[0][k] + b * axes[1][k] + c * axes[2][k];
}

} // namespace

int eval_sphere_frgnsrf(intptr_t frgn_id, const double uv[2], double point[3], double der1[2][3],
                        double der2[3][3], double normal[3]) {
    const auto* sphere = reinterpret_cast<const sphere_frgn_data*>(frgn_id);
    if (sphere == nullptr || uv == nullptr)
        return 0;
    const double ca = std::cos(uv[0]), sa = std::sin(uv[0]);
    const double cb = std::cos(uv[1]), sb = std::sin(uv[1]);
    const double(*axes)[3] = sphere->axes;
    double r = sphere->eval_radius;
    if (std::fabs(r) < ZERO_RADIUS)
        r = 0.0; // the centre, with every derivative zero

    if (point != nullptr) {
        combine(axes, r * cb * ca, r * cb * sa, r * sb, point);
        for (int k = 0; k < 3; ++k)
            point[k] += sphere->center[k];
    }
    if (der1 != nullptr) {
        combine(axes, -r * cb * sa, r * cb * ca, 0.0, der1[0]);
        combine(axes, -r * sb * ca, -r * sb * sa, r * cb, der1[1]);
    }
    if (der2 != nullptr) {
        combine(axes, -r * cb * ca, -r * cb * sa, 0.0, der2[0]);
        combine(axes, r * sb * sa, -r * sb * ca, 0.0, der2[1]);
        combine(axes, -r * cb * ca, -r * cb * sa, -r * sb, der2[2]);
    }
    if (normal != nullptr)
        combine(axes, cb * ca, cb * sa, sb, normal);
    return 0;
}
