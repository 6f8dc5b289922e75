// The points where two section entities meet: dispatch by type, closed forms for lines and
// circles, refinement and filtering of numeric candidates.
#include "ent_cast.h"
#include <sectools/circ_ent.h>
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_pair_newton.h>
#include <sectools/ent_point_on.h>
#include <sectools/ent_queries.h>
#include <sectools/ent_unit_params.h>
#include <sectools/ent_x_ent.h>

#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>

using sectools_detail::as;
using sectools_detail::code_of;

namespace {

// Radii, lengths and touching margins below this are zero.
constexpr double kExeTiny = 1e-9;
// The distance bound of the parameter search of a point already known to lie on the entity.
constexpr double kExeAnyDistance = 999999999.9999999;
// Growth steps of the module's arrays and of a train member's scratch arrays.
constexpr int32_t kExeGrowth = 1;
constexpr int32_t kExeMemberGrowth = 5;

// The module's arrays of entity_x_entity.
sec_vec3* g_exe_points = nullptr;
sec_par2* g_exe_pairs = nullptr;

bool exe_is_straight(const sec_entity* e) {
    const int32_t c = code_of(e);
    return c == SEC_ENT_LINE || c == SEC_ENT_CENTER_LINE;
}

bool exe_is_circular(const sec_entity* e) {
    const int32_t c = code_of(e);
    return c == SEC_ENT_ARC || c == SEC_ENT_CIRCLE;
}

// Makes an absent array; answers false for a null holder.
template <class T>
bool exe_ready(T** holder) {
    if (!holder)
        return false;
    if (!*holder)
        *holder = static_cast<T*>(xar_alloc(0, sizeof(T), kExeGrowth));
    return *holder != nullptr;
}

void exe_append(sec_vec3** points, sec_par2** pairs, const double* point, const double* params) {
    xar_append(points, 1, point);
    xar_append(pairs, 1, params);
}

// The parameter of a point that lies on the entity; false when the search finds none.
bool exe_point_param(const sec_entity* ent, const double* q, double* t) {
    return point_on_entity(ent, q, kExeAnyDistance, t, nullptr) == 1;
}

// Both parameters of an intersection (of point qa on the first entity and qb on the second),
// brought into their periods, then pushed.
int exe_push_found(const sec_entity* first, const double* qa, const sec_entity* second,
                   const double* qb, const double* point, sec_vec3** points, sec_par2** pairs,
                   int32_t options, double tol) {
    double params[2];
    if (!exe_point_param(first, qa, &params[0]) || !exe_point_param(second, qb, &params[1]))
        return 0;
    normalize_ent_param(first, &params[0]);
    normalize_ent_param(second, &params[1]);
    return ent_x_ent_push(first, params, point, second, points, pairs, options, tol);
}

// The numeric methods, by name.
int exe_num_line_or_circle(const char* name, const sec_entity* first, const sec_entity* second,
                           double tol, sec_vec3** points, sec_par2** pairs, int32_t options) {
    if (!tal_is_bound(name))
        return 0;
    const sec_entity* const pair[2] = {first, second};
    auto fn = reinterpret_cast<num_line_x_ent_fn>(tal_call(name));
    return fn(pair, tol, points, pairs, options);
}

int exe_num_general(int32_t options, const sec_entity* first, const sec_entity* second, double tol,
                    sec_vec3** points, sec_par2** pairs) {
    if (!tal_is_bound("num_ent_x_ent"))
        return 0;
    auto fn = reinterpret_cast<num_ent_x_ent_fn>(tal_call("num_ent_x_ent"));
    return fn(options, first, second, tol, points, pairs);
}

// Distance of the two entities' points at the pair of parameters.
double exe_gap(const sec_entity* a, const sec_entity* b, const double* params) {
    double p[3], q[3];
    if (eval_section_entity(a, params[0], p, nullptr, nullptr) != K_OK ||
        eval_section_entity(b, params[1], q, nullptr, nullptr) != K_OK)
        return HUGE_VAL;
    return dist(p, q);
}

} // namespace

extern "C" {

sec_vec3* entity_x_entity_points(void) {
    return g_exe_points;
}

sec_par2* entity_x_entity_pairs(void) {
    return g_exe_pairs;
}

int entity_x_entity(const sec_entity* first, const sec_entity* second, double tol,
                    sec_vec3** points, sec_par2** pairs) {
    return ent_x_ent_low(first, second, tol, points ? points : &g_exe_points,
                         pairs ? pairs : &g_exe_pairs, 0);
}

int ent_x_ent_low(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
                  sec_par2** pairs, int32_t options) {
    if (!exe_ready(points) || !exe_ready(pairs))
        return 0;
    xar_resize(points, 0);
    xar_resize(pairs, 0);
    if (!first || !second || !(tol >= 0.0) || !std::isfinite(tol))
        return 0;
    const int32_t c1 = code_of(first), c2 = code_of(second);
    if (c1 == SEC_ENT_TRAIN || c2 == SEC_ENT_TRAIN)
        train_x_ent(first, second, tol, points, pairs, options);
    else if (exe_is_straight(first) || exe_is_straight(second))
        line_x_ent(first, second, tol, points, pairs, options);
    else if (!exe_is_circular(first) && !exe_is_circular(second))
        exe_num_general(options, first, second, tol, points, pairs);
    else
        circle_x_ent(first, second, tol, points, pairs, options);
    sort_ent_intersections(pairs, points, 0, nullptr, nullptr);
    return xar_count(points);
}

int line_x_ent(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
               sec_par2** pairs, int32_t options) {
    const sec_entity* other = exe_is_straight(first) ? second : first;
    if (exe_is_straight(other))
        return line_x_line(first, second, tol, points, pairs, options);
    if (exe_is_circular(other))
        return line_x_circle(first, second, tol, points, pairs, options);
    return exe_num_line_or_circle("num_line_x_ent", first, second, tol, points, pairs, options);
}

int circle_x_ent(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
                 sec_par2** pairs, int32_t options) {
    const sec_entity* other = exe_is_circular(first) ? second : first;
    if (exe_is_straight(other))
        return line_x_circle(first, second, tol, points, pairs, options);
    if (exe_is_circular(other))
        return circle_x_circle(first, second, tol, points, pairs, options);
    if (options & ENT_X_SAMPLED)
        return exe_num_line_or_circle("num_circle_x_ent", first, second, tol, points, pairs,
                                      options);
    return exe_num_general(options, first, second, tol, points, pairs);
}

int line_x_line(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
                sec_par2** pairs, int32_t options) {
    double a0[3], a1[3], b0[3], b1[3];
    if (eval_section_entity(first, 0.0, a0, nullptr, nullptr) != K_OK ||
        eval_section_entity(first, 1.0, a1, nullptr, nullptr) != K_OK ||
        eval_section_entity(second, 0.0, b0, nullptr, nullptr) != K_OK ||
        eval_section_entity(second, 1.0, b1, nullptr, nullptr) != K_OK)
        return 0;
    double point[3], fractions[2];
    if (seg_x_seg(a0, a1, b0, b1, tol, point, fractions) == ENT_SEG_PARALLEL)
        return 0;
    // A crossing beyond the chords is pushed too: the range rules of the push decide.
    return ent_x_ent_push(first, fractions, point, second, points, pairs, options, tol);
}

int line_x_circle(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
                  sec_par2** pairs, int32_t options) {
    const bool line_first = exe_is_straight(first);
    const sec_entity* line = line_first ? first : second;
    const sec_entity* circle = line_first ? second : first;
    double p[3], p1[3], u[3], c[3], r = 0.0;
    if (eval_section_entity(line, 0.0, p, nullptr, nullptr) != K_OK ||
        eval_section_entity(line, 1.0, p1, nullptr, nullptr) != K_OK)
        return 0;
    vsub3(p1, p, u);
    if (normalize_vector(u, u) != 0)
        return 0;
    if (!get_arc_circle_data(circle, c, &r, nullptr))
        return 0;
    double out[2][3];
    const bool exact = (options & ENT_X_EXACT) != 0;
    const int n =
        exact ? line_x_circle_exact(p, u, c, r, tol, out) : line_x_circle_tol(p, u, c, r, tol, out);
    int added = 0;
    for (int i = 0; i < n; ++i) {
        // A single touch of the exact form: the line's parameter from its point on the line,
        // the circle's from its point on the circle.
        const double* on_line = out[i];
        const double* on_circle = (n == 1 && exact) ? out[1] : out[i];
        const double* qa = line_first ? on_line : on_circle;
        const double* qb = line_first ? on_circle : on_line;
        added += exe_push_found(first, qa, second, qb, out[i], points, pairs, options, tol);
    }
    return added;
}

int circle_x_circle(const sec_entity* first, const sec_entity* second, double tol,
                    sec_vec3** points, sec_par2** pairs, int32_t options) {
    double c1[3], c2[3], r1 = 0.0, r2 = 0.0;
    if (!get_arc_circle_data(first, c1, &r1, nullptr) ||
        !get_arc_circle_data(second, c2, &r2, nullptr))
        return 0;
    double out[2][3];
    const int n = (options & ENT_X_EXACT) ? circle_x_circle_exact(c1, r1, c2, r2, tol, out)
                                          : circle_x_circle_tol(c1, r1, c2, r2, tol, out);
    int added = 0;
    for (int i = 0; i < n; ++i) {
        const double* qb = n < 2 ? out[1] : out[i];
        added += exe_push_found(first, out[i], second, qb, out[i], points, pairs, options, tol);
    }
    return added;
}

int train_x_ent(const sec_entity* first, const sec_entity* second, double tol, sec_vec3** points,
                sec_par2** pairs, int32_t options) {
    const bool train_first = code_of(first) == SEC_ENT_TRAIN;
    const sec_entity* train = train_first ? first : second;
    const sec_entity* other = train_first ? second : first;
    const sec_train* tr = as<sec_train>(train);
    const int32_t n = tr->components ? xar_count(&tr->components) : 0;
    for (int32_t k = 0; k < n; ++k) {
        const sec_entity* member = tr->components[k].component_ptr;
        if (!member)
            continue;
        auto* mp = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), kExeMemberGrowth));
        auto* mq = static_cast<sec_par2*>(xar_alloc(0, sizeof(sec_par2), kExeMemberGrowth));
        const int32_t m =
            train_first ? ent_x_ent_low(member, other, tol, &mp, &mq, options | ENT_X_IN_RANGE)
                        : ent_x_ent_low(other, member, tol, &mp, &mq, options | ENT_X_IN_RANGE);
        const int side = train_first ? 0 : 1;
        for (int32_t i = 0; i < m; ++i) {
            if (train_member_param(train, k, &mq[i][side]) != K_OK)
                continue;
            exe_append(points, pairs, mp[i], mq[i]);
        }
        xar_free(&mp);
        xar_free(&mq);
    }
    return xar_count(points);
}

int line_x_circle_exact(const double p[3], const double u[3], const double c[3], double r,
                        double tol, double out[2][3]) {
    if (!(r >= kExeTiny))
        return 0;
    double base[3];
    if (dist(p, c) < tol)
        vadd(p, u, base);
    else
        copy_vector(p, base);
    double cb[3], f[3], fc[3];
    vsub3(c, base, cb);
    lincom(1.0, base, dot(cb, u), u, f);
    vsub3(f, c, fc);
    const double e = vector_length(fc);
    if (e > r + tol)
        return 0;
    if (e - r > -kExeTiny) {
        copy_vector(f, out[0]);
        if (e > 0.0)
            lincom(1.0, c, r / e, fc, out[1]);
        else
            copy_vector(f, out[1]);
        return 1;
    }
    const double h = std::sqrt(r - e) * std::sqrt(r + e);
    lincom(1.0, f, h, u, out[0]);
    lincom(1.0, f, -h, u, out[1]);
    return 2;
}

int line_x_circle_tol(const double p[3], const double u[3], const double c[3], double r, double tol,
                      double out[2][3]) {
    double foot[3], fc[3];
    proj_point_line(c, p, u, foot);
    vsub3(foot, c, fc);
    const double d = vector_length(fc);
    if (d > kExeTiny && std::fabs(d - r) < tol) {
        copy_vector(foot, out[0]);
        lincom(1.0, c, r / d, fc, out[1]);
        return 1;
    }
    return line_x_circle_exact(p, u, c, r, tol, out);
}

int circle_x_circle_exact(const double c1[3], double r1, const double c2[3], double r2, double tol,
                          double out[2][3]) {
    if (!(r1 >= kExeTiny) || !(r2 >= kExeTiny))
        return 0;
    double d12[3], d21[3];
    vsub3(c2, c1, d12);
    vsub3(c1, c2, d21);
    const double f = vector_length(d12), l = std::fabs(r1 - r2);
    if (tol < l - f || r1 + r2 + tol < f || tol > f + l || !(f >= kExeTiny))
        return 0;
    if (f - r1 - r2 >= -kExeTiny) { // touching from outside
        lincom(1.0, c1, r1 / f, d12, out[0]);
        lincom(1.0, c2, r2 / f, d21, out[1]);
        return 1;
    }
    if (l - f >= -kExeTiny) { // touching from inside
        const double su = r1 < r2 ? -r1 / f : r1 / f;
        const double sv = r1 >= r2 ? -r2 / f : r2 / f;
        lincom(1.0, c1, su, d12, out[0]);
        lincom(1.0, c2, sv, d21, out[1]);
        return 1;
    }
    double h, w, m[3];
    if (r1 > r2) {
        h = (f + r2 - r1) * (r1 + r2 - f) / (2.0 * f);
        w = std::sqrt(h) * std::sqrt(2.0 * r1 - h);
        lincom(1.0, c1, (r1 - h) / f, d12, m);
    } else {
        h = (r1 + r2 - f) * (f + r1 - r2) / (2.0 * f);
        w = std::sqrt(h) * std::sqrt(2.0 * r2 - h);
        lincom(1.0, c2, (r2 - h) / f, d21, m);
    }
    const double n[3] = {-d21[1] / f, d21[0] / f, 0.0};
    lincom(1.0, m, w, n, out[0]);
    lincom(1.0, m, -w, n, out[1]);
    return 2;
}

int circle_x_circle_tol(const double c1[3], double r1, const double c2[3], double r2, double tol,
                        double out[2][3]) {
    double d12[3];
    vsub3(c2, c1, d12);
    const double f = vector_length(d12), l = std::fabs(r1 - r2);
    if (tol < l - f || r1 + r2 + tol < f || tol > f + l || !(f >= kExeTiny))
        return 0;
    const bool outer = std::fabs(f - r1 - r2) < tol;
    const bool inner = std::fabs(f - l) < tol;
    if (!outer && !inner)
        return circle_x_circle_exact(c1, r1, c2, r2, tol, out);
    double o = r1 / f;
    if (!outer && r1 <= r2)
        o = -o;
    lincom(1.0, c1, o, d12, out[0]);
    copy_vector(out[0], out[1]);
    return 1;
}

int seg_out_of_box(const double a[3], const double b[3], const double box[6], double tol) {
    if (!a || !b || !box)
        return 0;
    for (int k = 0; k < 2; ++k) {
        const double lo = box[k] - tol, hi = box[k + 3] + tol;
        if ((a[k] < lo && b[k] < lo) || (a[k] > hi && b[k] > hi))
            return 1;
    }
    return 0;
}

int ent_x_ent_add(const sec_entity* const* pair, double* params, double tol, sec_vec3** points,
                  sec_par2** pairs, int32_t options, const double* window) {
    if (!pair || !pair[0] || !pair[1] || !params || !points || !pairs)
        return 0;
    const sec_entity* a = pair[0];
    const sec_entity* b = pair[1];
    if (!(is_linear_entity(a) && is_linear_entity(b))) {
        ent_pair_newton np{a, b, 0, {}};
        double box[4];
        const double* win = nullptr;
        if (window) {
            box[0] = 0.5 - window[0] / 2;
            box[1] = 0.5 + window[0] / 2;
            box[2] = 0.5 - window[1] / 2;
            box[3] = 0.5 + window[1] / 2;
            win = box;
        }
        double t[2] = {params[0], params[1]};
        int st = -1;
        if (options & ENT_X_CLOSEST_FIRST) {
            // The closest points of two curves that pass each other are no common point.
            st = ent_pair_closest(&np, &t[0], &t[1]);
            if (st != 0 || !(exe_gap(a, b, t) < tol)) {
                t[0] = params[0], t[1] = params[1];
                st = ent_pair_xy_x_win(&np, &t[0], &t[1], win);
            }
        } else {
            if (options & ENT_X_TOUCH_FIRST) {
                st = ent_pair_tangency_win(&np, &t[0], &t[1], win);
                if (st != 0 || !(exe_gap(a, b, t) < tol))
                    st = -1;
            }
            if (st != 0) {
                t[0] = params[0], t[1] = params[1];
                st = ent_pair_xy_x_win(&np, &t[0], &t[1], win);
            }
        }
        if (st != 0)
            return 0;
        params[0] = t[0];
        params[1] = t[1];
    }
    double point[3];
    if (eval_section_entity(a, params[0], point, nullptr, nullptr) != K_OK)
        return 0;
    const int32_t n = xar_count(points);
    for (int32_t i = 0; i < n; ++i)
        if (dist_sqr(point, (*points)[i]) < tol * tol)
            return 0;
    return ent_x_ent_push(a, params, point, b, points, pairs, options, tol);
}

int ent_x_ent_push(const sec_entity* first, const double* params, const double* point,
                   const sec_entity* second, sec_vec3** points, sec_par2** pairs, int32_t options,
                   double tol) {
    if (!first || !second || !params || !point || !points || !pairs)
        return 0;
    if ((options & ENT_X_END_MASK) == ENT_X_END_FILTER) {
        const sec_entity* ents[2] = {first, second};
        for (int k = 0; k < 2; ++k) {
            if (ent_has_no_ends(ents[k]))
                continue;
            double end[3];
            if (params[k] < 0.0 || params[k] > 1.0) {
                if (eval_section_entity(ents[k], params[k] < 0.0 ? 0.0 : 1.0, end, nullptr,
                                        nullptr) != K_OK ||
                    dist(end, point) > tol)
                    return 0;
            }
        }
    }
    if ((options & ENT_X_IN_RANGE) &&
        (!(params[0] >= 0.0 && params[0] <= 1.0) || !(params[1] >= 0.0 && params[1] <= 1.0)))
        return 0;
    exe_append(points, pairs, point, params);
    return 1;
}

} // extern "C"
