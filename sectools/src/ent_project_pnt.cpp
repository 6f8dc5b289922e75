// The nearest point of an entity's range to a point: the foot of the perpendicular where it lies
// on the entity, else the nearer end; composite curves component by component.
#include <sectools/ent_foot.h>

#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_eval.h>

#include <cmath>

#include "ent_cast.h"

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

constexpr double kProjTiny = 1e-9;

double proj_distance(const sec_entity* ent, double t, const double* q) {
    double p[3];
    if (eval_section_entity(ent, t, p, nullptr, nullptr) != K_OK)
        return HUGE_VAL;
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

// The nearest point of a single entity over [0, 1]: false when nothing can be evaluated.
bool proj_simple(const sec_entity* ent, const double* q, const double* guess, double* t,
                 double* d) {
    double best_t = 0.0, best_d = proj_distance(ent, 0.0, q);
    const double d1 = proj_distance(ent, 1.0, q);
    if (d1 < best_d) {
        best_t = 1.0;
        best_d = d1;
    }
    double ft = 0.0, fd = 0.0;
    if (normal_to_entity(ent, q, guess, &ft, &fd) == K_OK) {
        // A closed circle or conic comes back by whole turns; the foot must lie on the entity.
        adjust_periodic_ent_param(ent, &ft);
        if (ft > -kProjTiny && ft < 1.0 + kProjTiny) {
            ft = std::fmin(1.0, std::fmax(0.0, ft));
            fd = proj_distance(ent, ft, q);
            if (fd <= best_d) {
                best_t = ft;
                best_d = fd;
            }
        }
    }
    if (!std::isfinite(best_d))
        return false;
    *t = best_t;
    *d = best_d;
    return true;
}

// Composite curves: the walking order runs from the last stored component when the composite is
// reversed; a component's own parameter u is e = u, or 1 - u when it runs against the walk.
struct proj_comp {
    const sec_compcrv* c;
    int32_t n;
    int cflip;
    int32_t storage(int32_t walk) const { return cflip == -1 ? n - 1 - walk : walk; }
    const sec_compref& ref(int32_t walk) const { return c->comprefs[storage(walk)]; }
    int dir(int32_t walk) const { return cflip * (ref(walk).component_flip == -1 ? -1 : 1); }
    double to_comp(int32_t walk, double e) const {
        const double tw = (walk + e) / n;
        return cflip == -1 ? 1.0 - tw : tw;
    }
    // The walk index holding composite parameter t and the walk-local e.
    int32_t locate(double t, double* e) const {
        const double w = cflip == -1 ? 1.0 - t : t;
        int32_t j = 0;
        while (j < n - 1 && static_cast<double>(j + 1) / n < w)
            ++j;
        *e = (w - static_cast<double>(j) / n) * n;
        return j;
    }
    // The nearest point of walk component j: walk-local e and distance.
    bool project(int32_t j, const double* q, const double* e_guess, double* e, double* d) const {
        const sec_entity* comp = ref(j).component_ptr;
        if (comp == nullptr)
            return false;
        double ug = 0.0;
        const double* gp = nullptr;
        if (e_guess != nullptr) {
            ug = dir(j) == -1 ? 1.0 - *e_guess : *e_guess;
            gp = &ug;
        }
        double u = 0.0;
        if (!proj_simple(comp, q, gp, &u, d))
            return false;
        *e = dir(j) == -1 ? 1.0 - u : u;
        return true;
    }
};

bool proj_composite(const sec_entity* ent, const double* q, const double* guess, double* t,
                    double* d) {
    const sec_compcrv* c = as<sec_compcrv>(ent);
    const int32_t n = c->comprefs != nullptr ? xar_count(&c->comprefs) : 0;
    if (n == 0)
        return false;
    const proj_comp pc{c, n, c->always_1 == -1 ? -1 : 1};
    int32_t best_j = -1;
    double best_e = 0.0, best_d = HUGE_VAL;
    if (guess == nullptr) {
        for (int32_t j = 0; j < n; ++j) {
            double e = 0.0, dj = 0.0;
            if (pc.project(j, q, nullptr, &e, &dj) && dj < best_d) {
                best_j = j;
                best_e = e;
                best_d = dj;
            }
        }
    } else {
        double eg = 0.0;
        int32_t j = pc.locate(std::fmin(1.0, std::fmax(0.0, *guess)), &eg);
        if (!pc.project(j, q, &eg, &best_e, &best_d))
            return false;
        best_j = j;
        // Walk on while the foot sits at a component's end and the neighbour comes nearer.
        for (int32_t step = 0; step < n; ++step) {
            int32_t next = -1;
            if (best_e < kProjTiny && (best_j > 0 || c->closed))
                next = best_j > 0 ? best_j - 1 : n - 1;
            else if (best_e > 1.0 - kProjTiny && (best_j < n - 1 || c->closed))
                next = best_j < n - 1 ? best_j + 1 : 0;
            if (next < 0)
                break;
            double e = 0.0, dn = 0.0;
            if (!pc.project(next, q, nullptr, &e, &dn) || !(dn < best_d))
                break;
            best_j = next;
            best_e = e;
            best_d = dn;
        }
    }
    if (best_j < 0)
        return false;
    *t = pc.to_comp(best_j, best_e);
    *d = best_d;
    return true;
}

} // namespace

extern "C" {

double project_pnt_on_entity(const double* point, const sec_entity* ent, const double* guess,
                             double* param, double* dist) {
    if (point == nullptr || ent == nullptr || !std::isfinite(point[0]) ||
        !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return -1.0;
    const double* g = (guess != nullptr && std::isfinite(*guess)) ? guess : nullptr;
    double t = 0.0, d = 0.0;
    const bool ok = code_of(ent) == SEC_ENT_COMPCRV ? proj_composite(ent, point, g, &t, &d)
                                                    : proj_simple(ent, point, g, &t, &d);
    if (!ok)
        return -1.0;
    if (param != nullptr)
        *param = t;
    if (dist != nullptr)
        *dist = d;
    return d;
}

} // extern "C"
