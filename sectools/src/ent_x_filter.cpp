// Filtered intersections of two entities: from a reference parameter in a direction, and away
// from the ends.
#include <sectools/ent_direction.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_queries.h>
#include <sectools/ent_x_filter.h>

#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <algorithm>
#include <cmath>

namespace {

// Speeds below this count as this when a length tolerance becomes a parameter tolerance.
constexpr double kExfMinSpeed = 1e-9;
// Periods below this are no periods.
constexpr double kExfMinPeriod = 1e-9;

// The module's arrays of the filtered intersections.
sec_vec3* g_exf_points = nullptr;
sec_par2* g_exf_pairs = nullptr;

int exf_sign(double x) {
    return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0);
}

int exf_cmp_cb(double a, double b, void* data) {
    return ent_x_filter_cmp(a, b, static_cast<const ent_x_filter*>(data));
}

} // namespace

extern "C" {

int ent_x_filter_accept(double x, const ent_x_filter* f) {
    if (!f)
        return 0;
    const double w = x - f->ref;
    if (f->exclude && std::fabs(w) < f->tol)
        return 0;
    if (f->direction != 0 && -f->tol > f->direction * w)
        return 0;
    return 1;
}

int ent_x_filter_cmp(double x1, double x2, const ent_x_filter* f) {
    if (!f)
        return 0;
    const int a1 = ent_x_filter_accept(x1, f), a2 = ent_x_filter_accept(x2, f);
    if (a1 && !a2)
        return -2;
    if (!a1 && a2)
        return 2;
    if (f->direction != 0 && (std::fabs(x1 - f->ref) >= f->tol || std::fabs(x2 - f->ref) >= f->tol))
        return exf_sign((x1 - x2) * f->direction);
    return exf_sign(std::fabs(x1 - f->ref) - std::fabs(x2 - f->ref));
}

int sorted_ent_intersections_from(const sec_entity* a, double t, int32_t dir, const sec_entity* b,
                                  double tol, sec_vec3** points, sec_par2** pairs, int32_t exclude,
                                  int32_t options) {
    if (!points)
        points = &g_exf_points;
    if (!pairs)
        pairs = &g_exf_pairs;
    const int n = ent_x_ent_low(a, b, tol, points, pairs, options);
    if (n <= 0)
        return 0;
    double d1[3];
    if (eval_section_entity(a, t, nullptr, d1, nullptr) != K_OK)
        return 0;
    ent_x_filter f{dir, exclude, t, tol / std::max(vector_length(d1), kExfMinSpeed)};
    double period = 0.0;
    if (get_entity_period(a, &period) && period > kExfMinPeriod) {
        double ref = t;
        if (dir < 0)
            ref = t - period / 2 + f.tol;
        else if (dir > 0)
            ref = t + period / 2 - f.tol;
        for (int i = 0; i < n; ++i)
            adjust_mod_period(ref, &(*pairs)[i][0], period);
    }
    sort_ent_intersections(pairs, points, 0, &exf_cmp_cb, &f);
    int kept = 0;
    while (kept < n && ent_x_filter_accept((*pairs)[kept][0], &f))
        ++kept;
    xar_resize(points, kept);
    xar_resize(pairs, kept);
    return kept;
}

int nth_ent_intersection_from(const sec_entity* a, double t, int32_t dir, int32_t k,
                              const sec_entity* b, double tol, double* point, double* params,
                              int32_t exclude, int32_t options) {
    const int n = sorted_ent_intersections_from(a, t, dir, b, tol, &g_exf_points, &g_exf_pairs,
                                                exclude, options);
    if (k < 0 || k >= n)
        return 0;
    if (point)
        copy_vector(g_exf_points[k], point);
    if (params) {
        params[0] = g_exf_pairs[k][0];
        params[1] = g_exf_pairs[k][1];
    }
    return 1;
}

void ent_x_ent_off_ends(const sec_entity* a, const sec_entity* b, double tol, sec_vec3** points,
                        sec_par2** pairs) {
    if (points && *points)
        xar_resize(points, 0);
    if (pairs && *pairs)
        xar_resize(pairs, 0);
    const int n = entity_x_entity(a, b, tol, nullptr, nullptr);
    if (n <= 0)
        return;
    double ends[4][3];
    if (eval_section_entity(a, 0.0, ends[0], nullptr, nullptr) != K_OK ||
        eval_section_entity(a, 1.0, ends[1], nullptr, nullptr) != K_OK ||
        eval_section_entity(b, 0.0, ends[2], nullptr, nullptr) != K_OK ||
        eval_section_entity(b, 1.0, ends[3], nullptr, nullptr) != K_OK)
        return;
    const bool a_free = ent_has_no_ends(a) != 0, b_free = ent_has_no_ends(b) != 0;
    const sec_vec3* pts = entity_x_entity_points();
    const sec_par2* prs = entity_x_entity_pairs();
    for (int i = 0; i < n; ++i) {
        if (!a_free && !(prs[i][0] > 0.0 && prs[i][0] < 1.0))
            continue;
        if (!b_free && !(prs[i][1] > 0.0 && prs[i][1] < 1.0))
            continue;
        bool near_end = false;
        for (const auto& e : ends)
            near_end = near_end || dist(pts[i], e) < tol;
        if (near_end)
            continue;
        if (points) {
            if (!*points)
                *points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 1));
            xar_append(points, 1, pts[i]);
        }
        if (pairs) {
            if (!*pairs)
                *pairs = static_cast<sec_par2*>(xar_alloc(0, sizeof(sec_par2), 1));
            xar_append(pairs, 1, prs[i]);
        }
    }
}

} // extern "C"
