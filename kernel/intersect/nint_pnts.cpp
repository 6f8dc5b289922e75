// The point sets of the numeric intersection: six parallel growable arrays kept in step.
#include <intersect/nint_pnts.h>

#include <kernel/status.h>
#include <qb/xar.h>

#include <cstring>

namespace {

constexpr int32_t NPS_GROWTH = 16;

int32_t nps_tan_count(const nint_pnts* set, int32_t n) {
    return n > 0 ? xar_count(&set->tans) / n : 0;
}

void nps_alloc(nint_pnts* set) {
    set->pnts = static_cast<double*>(xar_alloc(0, sizeof(double), 4 * NPS_GROWTH));
    set->list = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), NPS_GROWTH));
    set->index = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), NPS_GROWTH));
    set->tans = static_cast<double*>(xar_alloc(0, sizeof(double), 4 * NPS_GROWTH));
    set->recs = static_cast<void**>(xar_alloc(0, sizeof(void*), NPS_GROWTH));
    set->extra = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), NPS_GROWTH));
}

} // namespace

void nint_pnts_init(nint_pnts* set) {
    if (set == nullptr)
        return;
    if (set->list != nullptr) {
        nint_pnts_clear(set);
        return;
    }
    nps_alloc(set);
    set->n_fixed = 0;
}

void nint_pnts_clear(nint_pnts* set) {
    if (set == nullptr)
        return;
    xar_resize(&set->pnts, 0);
    xar_resize(&set->list, 0);
    xar_resize(&set->index, 0);
    xar_resize(&set->tans, 0);
    xar_resize(&set->recs, 0);
    xar_resize(&set->extra, 0);
    set->n_fixed = 0;
}

void nint_pnts_free(nint_pnts* set) {
    if (set == nullptr)
        return;
    xar_free(&set->pnts);
    xar_free(&set->list);
    xar_free(&set->index);
    xar_free(&set->tans);
    xar_free(&set->recs);
    xar_free(&set->extra);
    set->n_fixed = 0;
}

void nint_pnts_copy(nint_pnts* target, const nint_pnts* source) {
    if (target == nullptr || source == nullptr || target == source)
        return;
    xar_copy(&source->pnts, &target->pnts);
    xar_copy(&source->list, &target->list);
    xar_copy(&source->index, &target->index);
    xar_copy(&source->tans, &target->tans);
    xar_copy(&source->recs, &target->recs);
    xar_copy(&source->extra, &target->extra);
    target->n_fixed = source->n_fixed;
}

int32_t nint_pnts_count(const nint_pnts* set) {
    return set != nullptr ? xar_count(&set->list) : 0;
}

double* nint_pnts_at(const nint_pnts* set, int32_t n, int32_t i) {
    if (set == nullptr || i < 0 || i >= nint_pnts_count(set) || n < 1)
        return nullptr;
    return set->pnts + static_cast<size_t>(i) * n;
}

int nint_pnts_remove(nint_pnts* set, int32_t i, int32_t n, int with_tans) {
    if (set == nullptr || n < 1 || i < 0 || i >= nint_pnts_count(set))
        return K_FAILED;
    xar_remove(&set->pnts, i * n, n);
    xar_remove(&set->list, i, 1);
    xar_remove(&set->index, i, 1);
    xar_remove(&set->recs, i, 1);
    xar_remove(&set->extra, i, 1);
    if (with_tans && i < nps_tan_count(set, n))
        xar_remove(&set->tans, i * n, n);
    if (i < set->n_fixed)
        --set->n_fixed;
    return K_OK;
}

int nint_pnts_insert(nint_pnts* set, int32_t n, int32_t i, const double* pnt, int32_t list,
                     int32_t index, int32_t extra, int with_tans, const double* tans, void* rec) {
    if (set == nullptr || pnt == nullptr || n < 1 || i < 0 || i > nint_pnts_count(set))
        return K_FAILED;
    if (set->list == nullptr)
        nps_alloc(set);
    xar_insert(&set->pnts, i * n, n, pnt);
    xar_insert(&set->list, i, 1, &list);
    xar_insert(&set->index, i, 1, &index);
    xar_insert(&set->recs, i, 1, &rec);
    xar_insert(&set->extra, i, 1, &extra);
    // Tangent data stays a prefix of the points.
    if (with_tans && i <= nps_tan_count(set, n))
        xar_insert(&set->tans, i * n, n, tans);
    return K_OK;
}

int nint_pnts_move(nint_pnts* set, nint_pnts* other, int32_t i, int32_t n, int with_tans) {
    if (set == nullptr || other == nullptr || set == other || n < 1 || i < 0 ||
        i >= nint_pnts_count(set))
        return K_FAILED;
    const bool has_tans = with_tans && i < nps_tan_count(set, n);
    const int st = nint_pnts_insert(other, n, nint_pnts_count(other), set->pnts + i * n,
                                    set->list[i], set->index[i], set->extra[i], has_tans,
                                    has_tans ? set->tans + i * n : nullptr, set->recs[i]);
    if (st != K_OK)
        return st;
    return nint_pnts_remove(set, i, n, with_tans);
}

void nint_pnts_grid_update(nint_pnts* set, int32_t n) {
    if (set == nullptr)
        return;
    for (int32_t i = nint_pnts_count(set) - 1; i >= 0; --i)
        if (set->list[i] == NINT_PNT_LINE_REMOVED)
            nint_pnts_remove(set, i, n, 1);
}
