// Small tests on geometry records and history codes (geometry/geom_kinds.h).
#include <geometry/geom_kinds.h>

#include <cstddef>

#include <sectools/edge_contour.h>
#include <store/geom_records.h>

namespace {

// The last type word that is an edge type, and the last that is a surface type.
constexpr uint32_t k_last_edge_type_word = 33;
constexpr uint32_t k_last_srf_type_word = 99;

// Surface and edge records both keep their type word third, after the id and the record kind.
struct geom_kinds_head {
    int32_t id;
    int32_t db_type;
    int32_t type_word;
};

static_assert(offsetof(geom_record, geom_type) == offsetof(geom_kinds_head, type_word));
static_assert(offsetof(edge_record, type) == offsetof(geom_kinds_head, type_word));

} // namespace

extern "C" {

int32_t geom_to_db_type(const void* record) {
    if (record == nullptr)
        return GEOM_KIND_UNKNOWN;
    // Compared unsigned: a negative word is neither an edge nor a surface type.
    const auto word = static_cast<uint32_t>(static_cast<const geom_kinds_head*>(record)->type_word);
    if (word <= k_last_edge_type_word)
        return DB_TYPE_EDGE;
    if (word <= k_last_srf_type_word)
        return DB_TYPE_GEOM;
    return GEOM_KIND_UNKNOWN;
}

int is_listed_ref_type(int32_t type) {
    switch (type) {
    case 212:
    case 2006:
    case 2023:
    case 2033:
    case 2036:
    case 2037:
    case 2039:
        return 1;
    default:
        return 0;
    }
}

int edge_in_visible_cntr(const edge_record* edge) {
    if (edge == nullptr)
        return 0;
    for (const geom_record* srf : edge->crv_hdr_geom_ptr) {
        if (srf == nullptr || srf->db_type != DB_TYPE_GEOM ||
            srf->boundary_type == BOUNDARY_INVISIBLE)
            continue;
        if (find_edge_contour(srf, edge) != nullptr)
            return 1;
    }
    return 0;
}

} // extern "C"
