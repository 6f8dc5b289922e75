// Orientation flips of surfaces and their loops.
#include <topology/srf_flips.h>

#include <geometry/srf_uv_speeds.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_outline.h>
#include <topology/srf_periodic.h>

#include <cmath>

namespace {

// Smallest parameter speed a margin is divided by.
constexpr double kFlipMinSpeed = 1e-9;

} // namespace

int reverse_contour(contour_record* cntr, const geom_record* srf) {
    if (cntr == nullptr || srf == nullptr)
        return K_INVALID_INPUT;
    edge_record* const first = cntr->frst_cntr_crv_hdr_ptr;
    if (first == nullptr)
        return K_OK;
    edge_record* prev = nullptr;
    edge_record* edge = first;
    for (;;) {
        const int s = edge->crv_hdr_geom_ptr[1] == srf ? 1 : 0;
        // The link is read before it is turned round. Every edge visited links back to one
        // visited before it, so even a malformed ring leads the walk back to the first edge or to
        // the null link the first edge now holds.
        edge_record* const next = edge->next_crv_hdr_ptr[s];
        edge->crv_pnt_dir[s] = -edge->crv_pnt_dir[s];
        edge->next_crv_hdr_ptr[s] = prev;
        prev = edge;
        if (next == nullptr) {
            // An open chain: its last edge leads the reversed chain, whose end is the old first.
            cntr->frst_cntr_crv_hdr_ptr = edge;
            return K_OK;
        }
        if (next == first) {
            const int s0 = first->crv_hdr_geom_ptr[1] == srf ? 1 : 0;
            first->next_crv_hdr_ptr[s0] = prev;
            return K_OK;
        }
        edge = next;
    }
}

int flip_srf_contours(geom_record* srf) {
    if (srf == nullptr)
        return K_OK;
    srf->orient = -srf->orient;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        reverse_contour(c, srf);
    return K_OK;
}

int flip_geom_list_orient(geom_record* first) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        flip_srf_contours(g);
    return K_OK;
}

int reverse_srf_cntrs(geom_record* srf) {
    if (srf == nullptr)
        return K_OK;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        reverse_contour(c, srf);
        c->trv = -c->trv;
    }
    return K_OK;
}

int flip_srf_and_cntrs(geom_record* srf) {
    if (srf == nullptr)
        return K_OK;
    srf->orient = -srf->orient;
    for (contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        c->trv = -c->trv;
    return K_OK;
}

int flip_geom_array_orient(geom_record** const* holder) {
    if (holder == nullptr || *holder == nullptr)
        return K_OK;
    const int n = xar_count(holder);
    for (int i = 0; i < n; ++i)
        flip_srf_and_cntrs((*holder)[i]);
    return K_OK;
}

int flip_geom_list_edge_dirs(geom_record* first) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        for (contour_record* c = g->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
            edge_record* const head = c->frst_cntr_crv_hdr_ptr;
            edge_record* e = head;
            while (e != nullptr) {
                const int s = e->crv_hdr_geom_ptr[0] == g ? 0 : 1;
                e->crv_pnt_dir[1 - s] = -e->crv_pnt_dir[s];
                e = e->next_crv_hdr_ptr[s];
                if (e == head)
                    break;
            }
        }
    return K_OK;
}

int toggle_reversed(geom_record* srf) {
    if (srf == nullptr)
        return K_OK;
    srf->boundary_type = srf->boundary_type == K_REVERSED ? K_TRIMMED : K_REVERSED;
    return K_OK;
}

int toggle_srf_reversed(geom_record* srf) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    toggle_reversed(srf);
    reverse_srf_cntrs(srf);
    refresh_srf_outline(srf);
    if (srf->boundary_type == K_REVERSED)
        widen_reversed_srf_envlp(srf);
    return K_OK;
}

int widen_reversed_srf_envlp(geom_record* srf) {
    if (srf == nullptr)
        return K_INVALID_INPUT;
    const double L = 10.0 * get_part_size();
    for (int k = 0; k < 3; ++k) {
        srf->outline[0][k] -= L;
        srf->outline[1][k] += L;
    }
    double speeds[2] = {0.0, 0.0};
    calc_srf_uv_speeds(srf, nullptr, speeds);
    int32_t flags[2] = {0, 0};
    double periods[2] = {0.0, 0.0};
    periodic_srf(srf, flags, periods);
    for (int d = 0; d < 2; ++d) {
        const double speed = std::fabs(speeds[d]) < kFlipMinSpeed ? kFlipMinSpeed : speeds[d];
        double margin = L / std::fabs(speed);
        if (flags[d] && margin > 0.5 * periods[d])
            margin = 0.5 * periods[d];
        srf->envlp[0][d] -= margin;
        srf->envlp[1][d] += margin;
    }
    return K_OK;
}
