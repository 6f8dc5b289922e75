// Ordering of entity intersections: pairs and points sorted together.
#include <sectools/ent_x_sort.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <cstring>

namespace {

// One intersection while it is sorted: the pair, then the point.
struct ent_x_sort_rec {
    double par[2];
    double pnt[3];
};

// Records up to this many are sorted on the stack.
constexpr int32_t kEntXSortStack = 30;

struct ent_x_sort_ctx {
    int32_t index;
    ent_x_par_cmp_fn cmp;
    void* data;
};

int ent_x_par_compare(const void* a, const void* b, void* data) {
    const auto* ctx = static_cast<const ent_x_sort_ctx*>(data);
    const double x = static_cast<const ent_x_sort_rec*>(a)->par[ctx->index];
    const double y = static_cast<const ent_x_sort_rec*>(b)->par[ctx->index];
    if (x == y)
        return 0;
    if (ctx->cmp)
        return ctx->cmp(x, y, ctx->data);
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

extern "C" {

void sort_ent_intersections(sec_par2** pairs, sec_vec3** points, int32_t index,
                            ent_x_par_cmp_fn cmp, void* data) {
    if (!pairs || (index != 0 && index != 1)) {
        dbg_err_crash("sort_ent_intersections", "bad argument");
        return;
    }
    const int32_t n = xar_count(pairs);
    if (n < 2)
        return;
    if (points && *points && xar_count(points) != n) {
        err_crash("sort_ent_intersections", "unequal array sizes.");
        return;
    }
    const bool with_points = points && *points;
    ent_x_sort_rec stack_recs[kEntXSortStack];
    ent_x_sort_rec* recs = n <= kEntXSortStack
                               ? stack_recs
                               : static_cast<ent_x_sort_rec*>(getmem(sizeof(ent_x_sort_rec) * n));
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(recs[i].par, (*pairs)[i], sizeof recs[i].par);
        if (with_points)
            std::memcpy(recs[i].pnt, (*points)[i], sizeof recs[i].pnt);
        else
            std::memset(recs[i].pnt, 0, sizeof recs[i].pnt);
    }
    ent_x_sort_ctx ctx{index, cmp, data};
    sort_objects_with_data(recs, n, sizeof(ent_x_sort_rec), &ent_x_par_compare, &ctx);
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy((*pairs)[i], recs[i].par, sizeof recs[i].par);
        if (with_points)
            std::memcpy((*points)[i], recs[i].pnt, sizeof recs[i].pnt);
    }
    if (recs != stack_recs)
        rlsmem(recs);
}

} // extern "C"
