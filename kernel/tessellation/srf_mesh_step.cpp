// Tessellation steps on surfaces.
#include <tessellation/srf_mesh_step.h>

#include <geometry/srf_eval.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb/vec.h>

#include <cmath>

namespace {

// Fractions of the uv box where a surface of no known kind is sampled: spread over the box and
// off its symmetry lines, so that a surface that is flat along a middle line or a diagonal is
// still seen curving.
constexpr double SAMPLES[5][2] = {{0.2675469, 0.2346756},
                                  {0.2695879, 0.8499709},
                                  {0.8376694, 0.2689523},
                                  {0.8034785, 0.8354089},
                                  {0.5169827, 0.5507963}};
// Below this speed an iso-curve tells nothing about the step (a pole or a degenerate side).
constexpr double MIN_SPEED = 1e-9;

// The parameter step along an iso-curve with derivatives c1, c2 for the chord height, its arc
// capped at `reference`; negative when the speed vanishes.
double iso_step(const double c1[3], const double c2[3], double chord_height, double reference) {
    const double speed = vector_length(c1);
    if (speed < MIN_SPEED)
        return SRF_MESH_NO_STEP;
    double x[3];
    cross(c1, c2, x);
    const double bend = vector_length(x);
    double arc = reference;
    if (bend > 0.0) {
        // On a circle of radius rho a chord of half-angle a strays rho (1 - cos a) from the arc.
        const double rho = speed * speed * speed / bend;
        const double c = std::fmax(-1.0, 1.0 - chord_height / rho);
        arc = std::fmin(arc, 2.0 * rho * std::acos(c));
    }
    return arc / speed;
}

} // namespace

int srf_mesh_step_generic(const geom_record* srf, double chord_height, double steps[2]) {
    if (steps == nullptr)
        return K_INVALID_INPUT;
    steps[0] = steps[1] = SRF_MESH_NO_STEP;
    if (srf == nullptr || !(chord_height > 0.0))
        return K_INVALID_INPUT;
    const double reference = 0.5 * get_part_size();
    const double u0 = srf->envlp[0][0], v0 = srf->envlp[0][1];
    const double du = srf->envlp[1][0] - u0, dv = srf->envlp[1][1] - v0;
    for (const auto& f : SAMPLES) {
        const double uv[2] = {u0 + f[0] * du, v0 + f[1] * dv};
        double der1[6], der2[9];
        if (eval_srf(srf, uv, nullptr, der1, der2, nullptr) != K_OK)
            continue;
        const double su = iso_step(der1, der2, chord_height, reference);
        const double sv = iso_step(der1 + 3, der2 + 6, chord_height, reference);
        if (su > 0.0 && (steps[0] < 0.0 || su < steps[0]))
            steps[0] = su;
        if (sv > 0.0 && (steps[1] < 0.0 || sv < steps[1]))
            steps[1] = sv;
    }
    return K_OK;
}
