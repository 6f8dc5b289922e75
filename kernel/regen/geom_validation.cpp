// Structural checks of a part's geometry before it is written (regen/store_geom.h): every
// surface registered, every contour a closed ring of registered edges that border the surface,
// no list or ring that loops back on itself.
#include <regen/store_geom.h>

#include <geometry/geom_kinds.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <regen/quilt_state.h>
#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <cstdarg>
#include <cstdio>

namespace {

// Object type of a quilt record for obj_matches_type.
constexpr int32_t k_valid_quilt_obj_type = 57;
// The part check's tolerance: this fraction of the part's model epsilon.
constexpr double k_valid_tol_fraction = 0.2;

// The checks' diagnostics go to the console only outside user run mode.
void valid_geom_note(const char* format, ...) {
    if (user_run_mode() != 0)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    iqel_printf("%s", line);
}

// The side of `srf` on `edge`: 0 when it is the first surface, else 1.
int valid_side_of(const edge_record* edge, const geom_record* srf) {
    return edge->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
}

// One contour ring of `srf` from `first`.
int valid_ring(sld_part* part, const geom_record* srf, edge_record* first) {
    edge_record* guard = first;
    int32_t step = 0;
    for (edge_record* e = first;;) {
        if (e == nullptr) {
            valid_geom_note("valid_geom: NULL edge pointer in geom %d\n", srf->geom_id);
            return GEOM_NULL_EDGE;
        }
        if (geom_to_db_type(e) != DB_TYPE_EDGE || dbkey_get(part, e->crv_id) != e) {
            valid_geom_note("valid_geom: edge %d not in database\n", e->crv_id);
            return GEOM_NOT_IN_DB;
        }
        const bool on_srf = e->crv_hdr_geom_ptr[0] == srf || e->crv_hdr_geom_ptr[1] == srf;
        if (!on_srf || e->crv_hdr_geom_ptr[0] == e->crv_hdr_geom_ptr[1]) {
            valid_geom_note("valid_geom: edge %d has bad geom pointers\n", e->crv_id);
            return GEOM_INCONSISTENT;
        }
        if (e->crv_pnt_arr == nullptr || xar_count(&e->crv_pnt_arr) < 1) {
            valid_geom_note("valid_geom: edge %d has no curve points\n", e->crv_id);
            return GEOM_INCONSISTENT;
        }
        // The guard moves one edge on every second step, compared before it moves.
        if (step > 0 && guard == e) {
            valid_geom_note("valid_geom: infinite contour in geom %d; first edge %d\n",
                            srf->geom_id, first->crv_id);
            return GEOM_INCONSISTENT;
        }
        if (step > 0 && step % 2 == 0)
            guard = guard->next_crv_hdr_ptr[valid_side_of(guard, srf)];
        ++step;
        e = e->next_crv_hdr_ptr[valid_side_of(e, srf)];
        if (e == first)
            return GEOM_VALID;
    }
}

} // namespace

extern "C" {

int valid_geom(sld_part* part, void* record, double) {
    auto* geom = static_cast<geom_record*>(record);
    if (geom == nullptr)
        return GEOM_NOT_IN_DB;
    if (geom_to_db_type(geom) != DB_TYPE_GEOM || dbkey_get(part, geom->geom_id) != geom) {
        valid_geom_note("valid_geom: geom %d not in database\n", geom->geom_id);
        return GEOM_NOT_IN_DB;
    }
    int status = GEOM_VALID;
    if (geom->frst_cntr_ptr == nullptr) {
        valid_geom_note("valid_geom: geom %d has no contours\n", geom->geom_id);
        status = GEOM_NO_CONTOURS;
    }
    contour_record* guard = geom->frst_cntr_ptr;
    int32_t step = 0;
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        const int ring = valid_ring(part, geom, c->frst_cntr_crv_hdr_ptr);
        if (ring != GEOM_VALID)
            return ring;
        if (++step % 2 == 0)
            guard = guard->next_cntr_ptr;
        if (c->next_cntr_ptr != nullptr && c->next_cntr_ptr == guard) {
            valid_geom_note("valid_geom: infinite contour list in geom %d\n", geom->geom_id);
            return GEOM_INCONSISTENT;
        }
    }
    // The degenerate-primitive test and the repair of a surface's local system belong to the
    // geometry family's primitive code (srf_prim_is_degenerate, fix_srf_loc_sys); until they
    // exist a structurally sound surface passes here.
    return status;
}

int valid_geom_list(sld_part* part, void* first_record, double tol) {
    auto* first = static_cast<geom_record*>(first_record);
    int remembered = GEOM_VALID;
    geom_record* guard = first;
    int32_t step = 0;
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr) {
        const int status = valid_geom(part, g, tol);
        if (status == GEOM_NO_CONTOURS)
            remembered = GEOM_NO_CONTOURS;
        else if (status != GEOM_VALID)
            return status;
        if (++step % 2 == 0)
            guard = guard->next_geom_ptr;
        if (g->next_geom_ptr != nullptr && g->next_geom_ptr == guard) {
            valid_geom_note("valid_geom_list: infinite geom list starting with geom %d\n",
                            first->geom_id);
            return GEOM_INCONSISTENT;
        }
    }
    return remembered;
}

int valid_part_geometry(sld_part* part) {
    if (part == nullptr)
        return K_INVALID_INPUT;
    const double tol = k_valid_tol_fraction * get_part_model_eps(part);
    int remembered = valid_geom_list(part, part->frst_geom_ptr, tol);
    if (remembered != GEOM_VALID && remembered != GEOM_NO_CONTOURS)
        return remembered;
    quilt_record* guard = part->first_quilt_ptr;
    int32_t step = 0;
    for (quilt_record* q = part->first_quilt_ptr; q != nullptr; q = q->next_quilt_ptr) {
        if (!obj_matches_type(k_valid_quilt_obj_type, q, q->quilt_id)) {
            valid_geom_note("valid_part_geometry: quilt %d not in database\n", q->quilt_id);
            return GEOM_NOT_IN_DB;
        }
        if (is_active_quilt(q)) {
            const int status = valid_geom_list(part, q->first_geom_ptr, tol);
            if (status == GEOM_NO_CONTOURS)
                remembered = GEOM_NO_CONTOURS;
            else if (status != GEOM_VALID)
                return status;
        }
        if (++step % 2 == 0)
            guard = guard->next_quilt_ptr;
        if (q->next_quilt_ptr != nullptr && q->next_quilt_ptr == guard) {
            dbg_err_syserr("valid_part_geometry", "infinite quilt list");
            return GEOM_INCONSISTENT;
        }
    }
    return remembered;
}

} // extern "C"
