// Write and read steps of the spline records "(spline)" and "(spline2ndDer)": a spline whose inner
// tangents follow from its points stores only its two end tangents (a periodic one none), and
// gets the others back by the spline computation when read. The second-derivative spline also
// stores which end second derivatives it has.
#include <sectools/ent_schema.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>

#include <qb/report.h>
#include <qb/ugc_dd.h>
#include <qb/xar.h>

#include <cstring>

namespace {

// Bits of the stored curvature word: which end second derivatives the spline has.
constexpr int32_t k_curvt_start = 0x1;
constexpr int32_t k_curvt_end = 0x2;

void sps_flag(ugc_dd_entry* entry, const char* name, bool skipped) {
    ugc_dd_entry* field = ugc_find_dd_entry(entry, name);
    if (field != nullptr)
        field->kind =
            skipped ? (field->kind | UGC_K_NOT_WRITTEN) : (field->kind & ~UGC_K_NOT_WRITTEN);
}

// The outside place of a field, or null when the record does not list it as one.
void* sps_outside(ugc_dd_entry* entry, const char* name) {
    ugc_dd_entry* field = entry != nullptr ? ugc_find_dd_entry(entry, name) : nullptr;
    return field != nullptr ? field->ext_addr : nullptr;
}

// Types 12 and 59 share the layout up to their parameters.
sec_spline* sps_spline(void* record) {
    return static_cast<sec_spline*>(record);
}

// The tangent forms of one write: full, the two ends, or none.
void sps_prewrite(sec_spline* s, ugc_dd_entry* entry, bool recomputable) {
    const int32_t n = xar_count(&s->i_pnts);
    if (!recomputable) {
        sps_flag(entry, "tangts", false);
        sps_flag(entry, "end_tangts", true);
    } else if (s->tan_cond == SPL_COND_CLOSED) {
        sps_flag(entry, "tangts", true);
        sps_flag(entry, "end_tangts", true);
    } else {
        auto* ends = static_cast<double(*)[3]>(sps_outside(entry, "end_tangts"));
        if (ends == nullptr) {
            sps_flag(entry, "tangts", false);
            sps_flag(entry, "end_tangts", true);
            return;
        }
        std::memcpy(ends[0], s->tangts[0], sizeof ends[0]);
        std::memcpy(ends[1], s->tangts[n - 1], sizeof ends[1]);
        sps_flag(entry, "tangts", true);
        sps_flag(entry, "end_tangts", false);
    }
}

// After a read without tangents: one per point, computed from the points, the parameters and
// the stored end tangents (the periodic condition for a periodic spline), and the end second
// derivatives (`cond2` bits 1 and 2, vectors start2 and end2) of a spline held by them.
int sps_postread(sec_spline* s, ugc_dd_entry* entry, int32_t cond2 = 0,
                 const double* start2 = nullptr, const double* end2 = nullptr) {
    const int32_t n = xar_count(&s->i_pnts);
    if (xar_count(&s->tangts) > 0 || n < 2)
        return 0;
    if (xar_count(&s->params) != n) {
        dbg_err_crash("spline_postread", "spline of %d points has %d parameters", n,
                      xar_count(&s->params));
        return 0;
    }
    xar_free(&s->tangts);
    s->tangts = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), SPL_ARRAY_GROWTH));
    if (s->tangts == nullptr)
        return 0;
    int32_t cond = SPL_COND_CLOSED;
    if (s->tan_cond != SPL_COND_CLOSED) {
        cond = SPL_COND_TAN_START | SPL_COND_TAN_END;
        if (const auto* ends = static_cast<const double(*)[3]>(sps_outside(entry, "end_tangts"))) {
            std::memcpy(s->tangts[0], ends[0], sizeof(sec_vec3));
            std::memcpy(s->tangts[n - 1], ends[1], sizeof(sec_vec3));
        }
    }
    if (compute_spline_2der(n, 1, 3, &s->i_pnts[0][0], 1, s->params, cond, cond2, start2, end2,
                            &s->tangts[0][0]) != SPL_OK)
        dbg_err_crash("spline_postread", "tangents of a spline of %d points not computed", n);
    return 0;
}

} // namespace

extern "C" {

int spline_prewrite(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record == nullptr || entry == nullptr)
        return 0;
    sec_spline* s = sps_spline(record);
    sps_prewrite(s, entry, spline_tangents_recomputable(static_cast<sec_entity*>(record)) != 0);
    return 0;
}

int spline_postwrite(void*, ugc_dd_entry* entry, ugc_file*) {
    if (entry == nullptr)
        return 0;
    sps_flag(entry, "tangts", true);
    sps_flag(entry, "end_tangts", false);
    return 0;
}

int spline_postread(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record == nullptr)
        return 0;
    return sps_postread(sps_spline(record), entry);
}

int spline2nd_prewrite(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record == nullptr || entry == nullptr)
        return 0;
    auto* s = static_cast<sec_spline2nd*>(record);
    // A spline held by its end second derivatives is not the plain spline of its points: its
    // tangents go out in full.
    const bool held = s->der2st != nullptr || s->der2end != nullptr;
    sps_prewrite(sps_spline(record), entry,
                 !held && spline_tangents_recomputable(static_cast<sec_entity*>(record)) != 0);
    auto* der2 = static_cast<double(*)[3]>(sps_outside(entry, "end_2ndder"));
    auto* marks = static_cast<int32_t*>(sps_outside(entry, "curvt_cond"));
    if (der2 == nullptr || marks == nullptr)
        return 0;
    std::memset(der2, 0, 2 * sizeof der2[0]);
    std::memset(marks, 0, 6 * sizeof(int32_t));
    if (s->tan_cond == SPL_COND_CLOSED)
        return 0;
    if (s->der2st != nullptr) {
        std::memcpy(der2[0], s->der2st, sizeof der2[0]);
        marks[0] |= k_curvt_start;
    }
    if (s->der2end != nullptr) {
        std::memcpy(der2[1], s->der2end, sizeof der2[1]);
        marks[0] |= k_curvt_end;
    }
    return 0;
}

int spline2nd_postread(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record == nullptr)
        return 0;
    auto* s = static_cast<sec_spline2nd*>(record);
    const auto* der2 = static_cast<const double(*)[3]>(sps_outside(entry, "end_2ndder"));
    const auto* marks = static_cast<const int32_t*>(sps_outside(entry, "curvt_cond"));
    const int32_t bits = marks != nullptr ? marks[0] : 0;
    if (der2 != nullptr && (bits & k_curvt_start) != 0)
        set_spline_2der(static_cast<sec_entity*>(record), der2[0], 1);
    if (der2 != nullptr && (bits & k_curvt_end) != 0)
        set_spline_2der(static_cast<sec_entity*>(record), der2[1], 0);
    const int32_t cond2 = (s->der2st != nullptr ? 1 : 0) | (s->der2end != nullptr ? 2 : 0);
    return sps_postread(sps_spline(record), entry, cond2, s->der2st, s->der2end);
}

} // extern "C"
