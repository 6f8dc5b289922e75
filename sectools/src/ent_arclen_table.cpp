// The arc-length table of an entity: lengths integrated step by step with the 5-point Gauss rule.
#include <sectools/ent_arclen_table.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_smooth_segments.h>

#include <cmath>

namespace {

// Nodes (on [-1, 1]) and weights of the 5-point Gauss-Legendre rule.
constexpr double ARCLEN_GAUSS_X[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                                      0.5384693101056831, 0.9061798459386640};
constexpr double ARCLEN_GAUSS_W[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                                      0.4786286704993665, 0.2369268850561891};

int arclen_speed(const sec_entity* ent, double t, double* speed) {
    double d1[3];
    const int st = eval_section_entity(ent, t, nullptr, d1, nullptr);
    if (st != K_OK)
        return st;
    *speed = vector_length(d1);
    return K_OK;
}

} // namespace

extern "C" {

int ent_arclen_table(const sec_entity* ent, int32_t steps, const void* reserved, spl_data* table) {
    if (!ent || !table || steps < 1 || reserved) {
        dbg_err_crash("ent_arclen_table", "invalid input");
        return K_INVALID_INPUT;
    }
    int32_t n = steps;
    if (is_eval_by_length_new_tess()) {
        const int pieces = ent_num_smooth_pieces(ent);
        if (pieces > 1)
            n *= pieces;
    }
    table->dim = 1;
    table->tan_cond = 0;
    resize_spl_data(table, n + 1);
    double length = 0.0;
    for (int32_t i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        if (i > 0) {
            const double a = static_cast<double>(i - 1) / n, h = t - a;
            double part = 0.0;
            for (int k = 0; k < 5; ++k) {
                double sp = 0.0;
                const int st = arclen_speed(ent, a + 0.5 * h * (ARCLEN_GAUSS_X[k] + 1.0), &sp);
                if (st != K_OK) {
                    resize_spl_data(table, 0);
                    return st;
                }
                part += ARCLEN_GAUSS_W[k] * sp;
            }
            length += 0.5 * h * part;
        }
        double sp = 0.0;
        const int st = arclen_speed(ent, t, &sp);
        if (st != K_OK) {
            resize_spl_data(table, 0);
            return st;
        }
        table->params[i] = t;
        table->pnts[i] = length;
        table->tangts[i] = sp;
    }
    return K_OK;
}

} // extern "C"
