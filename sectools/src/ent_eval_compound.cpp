// Evaluation of composite curves, trains and equation curves.
//
// Notation: n the number of components; k a component's index; e the parameter on component k
// in the walking direction, e' the same in the component's own direction; `side` +1 asks for the
// limit from larger parameters, -1 from smaller ones.
#include "ent_eval_compound.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_eval.h>

#include <cmath>

namespace {

// A parameter this close to a component's end stands on the break.
constexpr double BREAK_EPS = 1e-9;
// A train component's share of the parameter is never taken below this.
constexpr double MIN_TRAIN_SHARE = 1e-9;
// Within this fraction of a train component's share from a break the derivatives are blended
// from both sides, so that they do not jump at the break.
constexpr double TRAIN_BLEND = 0.01;
// A closed train's ends meet within this distance.
constexpr double TRAIN_CLOSED_EPS = 1e-9;
// An equation curve is periodic when its range is one period within this.
constexpr double EQN_PERIOD_EPS = 1e-9;
// Equation curves take their angular derivatives in degrees, like the angles themselves.
constexpr int EQN_DEGREE_DERIVATIVES = 1;

void compound_zero3(double* v) {
    if (v)
        v[0] = v[1] = v[2] = 0.0;
}
void scale3(double s, double* v) {
    if (v)
        scvec(s, v, v);
}
bool near_end(double e, double end) {
    return std::fabs(e - end) <= BREAK_EPS;
}

const sec_compcrv* as_compcrv(const sec_entity* e) {
    return reinterpret_cast<const sec_compcrv*>(e);
}
const sec_train* as_train(const sec_entity* e) {
    return reinterpret_cast<const sec_train*>(e);
}

// ---- Trains --------------------------------------------------------------------------------

struct train_place {
    int32_t k;
    double local; // in the component's own direction
    double share;
    double start;
    int32_t dir; // the component's flip
};

// Index of the last component whose start is at or below t (0 when none is).
int32_t train_search(const sec_train_comp* c, int32_t n, double t) {
    int32_t k = 0;
    int32_t i = 1;
    // Four starts a step once there are enough of them: the scan is the whole cost on long trains.
    for (; i + 3 < n; i += 4) {
        if (c[i + 3].start_param <= t) {
            k = i + 3;
            continue;
        }
        if (c[i + 2].start_param <= t)
            k = i + 2;
        else if (c[i + 1].start_param <= t)
            k = i + 1;
        else if (c[i].start_param <= t)
            k = i;
        return k;
    }
    for (; i < n && c[i].start_param <= t; ++i)
        k = i;
    return k;
}

double train_share(const sec_train_comp* c, int32_t n, int32_t k) {
    const double next = k + 1 < n ? c[k + 1].start_param : 1.0;
    double share = next - c[k].start_param;
    if (share < MIN_TRAIN_SHARE) {
        dbg_err_crash("comp_and_param_in_train", "Degenerate train component");
        share = MIN_TRAIN_SHARE;
    }
    return share;
}

train_place place_in_train(const sec_train_comp* c, int32_t n, double t) {
    train_place p;
    p.k = t <= 0.0 ? 0 : (t >= 1.0 ? n - 1 : train_search(c, n, t));
    p.share = train_share(c, n, p.k);
    p.start = c[p.k].start_param;
    p.dir = c[p.k].component_flip == -1 ? -1 : 1;
    const double e = (t - p.start) / p.share;
    p.local = p.dir == -1 ? 1.0 - e : e;
    return p;
}

// A component's derivatives by the train's parameter: D1 dir / share, D2 / share^2,
// D3 dir / share^3.
void scale_to_train(const train_place& p, double* der1, double* der2, double* der3) {
    scale3(p.dir / p.share, der1);
    scale3(1.0 / (p.share * p.share), der2);
    scale3(p.dir / (p.share * p.share * p.share), der3);
}

// Derivatives of the train at t as its component there gives them, scaled.
int train_derivatives_at(const sec_train* tr, int32_t n, double t, double* der1, double* der2,
                         double* der3) {
    const train_place p = place_in_train(tr->components, n, t);
    const int status = eval_section_entity_limit_low(tr->components[p.k].component_ptr, p.local, 1,
                                                     nullptr, der1, der2, der3);
    scale_to_train(p, der1, der2, der3);
    return status;
}

// ---- Composite curves -----------------------------------------------------------------------

struct comp_walk {
    int32_t k; // component index in storage order
    double e;  // parameter on it, in the walking direction
    int side;
};

} // namespace

int eval_compcrv(const sec_entity* ent, double t, int side, double* pnt, double* der1, double* der2,
                 double* der3) {
    const sec_compcrv* c = as_compcrv(ent);
    const int32_t n = c->comprefs ? xar_count(&c->comprefs) : 0;
    if (n == 0) {
        compound_zero3(pnt);
        compound_zero3(der1);
        compound_zero3(der2);
        return K_EMPTY_ENTITY;
    }
    if (c->closed)
        t -= std::floor(t);
    // A reversed composite walks its components from the last with 1 - t, which finds the
    // component holding t in storage order; its flip is then made good by the local direction.
    const int cflip = c->always_1 == -1 ? -1 : 1;
    const double w = cflip == -1 ? 1.0 - t : t;
    int32_t j = 0; // position in the walking order
    while (j < n - 1 && static_cast<double>(j + 1) / n < w)
        ++j;
    double e = (w - static_cast<double>(j) / n) * n;
    auto storage = [&](int32_t walk) { return cflip == -1 ? n - 1 - walk : walk; };
    auto dir_of = [&](int32_t walk) {
        return cflip * (c->comprefs[storage(walk)].component_flip == -1 ? -1 : 1);
    };
    const bool fixed = fix_eval_cmpcrv_g() != 0;
    if (!fixed && dir_of(j) == -1) {
        e = 1.0 - e;
        side = -side;
    }
    // At a break the side picks the component on that side.
    if (near_end(e, 1.0) && side == 1 && (j < n - 1 || c->closed)) {
        j = j < n - 1 ? j + 1 : 0;
        e = 0.0;
        side = -1;
    } else if (near_end(e, 0.0) && side == -1) {
        if (fixed) {
            if (j > 0 || c->closed) {
                j = j > 0 ? j - 1 : n - 1;
                e = 1.0;
                side = 1;
            }
        } else {
            if (j == 0 && c->closed)
                j = n - 1;
            e = 1.0;
            side = 1;
        }
    }
    const int32_t k = storage(j);
    const int comp_flip = c->comprefs[k].component_flip == -1 ? -1 : 1;
    if (fixed && dir_of(j) == -1)
        e = 1.0 - e;
    int status =
        eval_section_entity_limit_low(c->comprefs[k].component_ptr, e, side, pnt, der1, der2, der3);
    const double nd = n;
    scale3(nd, der1);
    scale3(nd * nd, der2);
    scale3(nd * nd * nd, der3);
    if (fixed) {
        scale3(comp_flip, der1);
        scale3(comp_flip, der3);
    }
    if (der3 && (near_end(e, 0.0) || near_end(e, 1.0))) {
        compound_zero3(der3);
        status = K_THIRD_AT_BREAK;
    }
    return status;
}

int eval_train(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
               double* der3) {
    const sec_train* tr = as_train(ent);
    const int32_t n = tr->components ? xar_count(&tr->components) : 0;
    if (n == 0) {
        compound_zero3(pnt);
        compound_zero3(der1);
        compound_zero3(der2);
        return K_EMPTY_ENTITY;
    }
    if (t < 0.0 || t > 1.0) {
        double a[3], b[3];
        eval_section_entity(ent, 0.0, a, nullptr, nullptr);
        eval_section_entity(ent, 1.0, b, nullptr, nullptr);
        if (dist(a, b) <= TRAIN_CLOSED_EPS)
            t -= std::floor(t);
    }
    const sec_train_comp* c = tr->components;
    const train_place p = place_in_train(c, n, t);
    const sec_entity* comp = c[p.k].component_ptr;
    const bool derivs = der1 || der2 || der3;
    // Position within the component in the train's direction, to find the nearby break.
    const double e = (t - p.start) / p.share;
    const bool near_start = e < TRAIN_BLEND && p.k > 0 && t > 0.0;
    const bool near_stop = e > 1.0 - TRAIN_BLEND && p.k < n - 1 && t < 1.0;
    if (derivs && (near_start || near_stop)) {
        // Blend across the break at the start of component b from t_a on component b - 1 to
        // t_b on component b.
        const int32_t bk = near_start ? p.k : p.k + 1;
        const double brk = c[bk].start_param;
        const double ta = brk - TRAIN_BLEND * train_share(c, n, bk - 1);
        const double tb = brk + TRAIN_BLEND * train_share(c, n, bk);
        const int status =
            eval_section_entity_limit_low(comp, p.local, 1, pnt, nullptr, nullptr, nullptr);
        double da[3][3], db[3][3];
        train_derivatives_at(tr, n, ta, der1 ? da[0] : nullptr, der2 ? da[1] : nullptr,
                             der3 ? da[2] : nullptr);
        train_derivatives_at(tr, n, tb, der1 ? db[0] : nullptr, der2 ? db[1] : nullptr,
                             der3 ? db[2] : nullptr);
        const double s = (t - ta) / (tb - ta);
        double* outs[3] = {der1, der2, der3};
        for (int m = 0; m < 3; ++m)
            if (outs[m])
                lincom(1.0 - s, da[m], s, db[m], outs[m]);
        return status;
    }
    int status = eval_section_entity_limit_low(comp, p.local, 1, pnt, der1, der2, der3);
    scale_to_train(p, der1, der2, der3);
    if (der3 && (near_end(p.local, 0.0) || near_end(p.local, 1.0))) {
        compound_zero3(der3);
        status = K_THIRD_AT_BREAK;
    }
    return status;
}

extern "C" {

int comp_and_param_in_train(const sec_entity* train, double t, int32_t* index, double* local,
                            double* share) {
    const sec_train* tr = as_train(train);
    const int32_t n = tr && tr->components ? xar_count(&tr->components) : 0;
    if (n == 0)
        return K_EMPTY_ENTITY;
    const train_place p = place_in_train(tr->components, n, t);
    if (index)
        *index = p.k;
    if (local)
        *local = p.local;
    if (share)
        *share = p.share;
    return K_OK;
}

int eval_crv_from_eq(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
                     double* der3) {
    if (!ent) {
        dbg_err_crash("eval_crv_from_eq", "Pointer is NULL.");
        return K_INVALID_INPUT;
    }
    const sec_crv_fr_eqn* c = reinterpret_cast<const sec_crv_fr_eqn*>(ent);
    const double w = c->t1 - c->t0;
    double u = c->t0 + t * w;
    if (c->periodic && std::fabs(std::fabs(w) - 1.0) < EQN_PERIOD_EPS)
        adjust_mod_period(0.5, &u, 1.0);
    double v[4][3];
    const int status =
        eval_expTree(c->csys_type, c->expr_handle, c->expr_vars, u, v[0], der1 ? v[1] : nullptr,
                     der2 ? v[2] : nullptr, der3 ? v[3] : nullptr, EQN_DEGREE_DERIVATIVES);
    if (status != 0) {
        dbg_err_crash("eval_crv_from_eq", "Error in eval_expTree.");
        return status;
    }
    if (pnt)
        trfxpnt(c->local_sys, v[0], pnt);
    double* outs[3] = {der1, der2, der3};
    double scale = 1.0;
    for (int m = 0; m < 3; ++m) {
        scale *= w;
        if (outs[m]) {
            matrix_x_vector(c->local_sys, v[m + 1], outs[m]);
            scale3(scale, outs[m]);
        }
    }
    return K_OK;
}

} // extern "C"
