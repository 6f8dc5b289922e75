// Records and pointer fields as the store's translation sees them: surfaces and edges with an id,
// and the word a pointer field holds once it stands for an id.
#pragma once
#include <store/geom_records.h>

#include <cstdint>
#include <cstring>

namespace store_test {

// The word of a translated field as the file stores it: its first four bytes.
template <typename T>
int32_t stored_id(T* const& field) {
    int32_t id = 0;
    std::memcpy(&id, &field, sizeof id);
    return id;
}

// A field that holds the id `id`, as a read leaves it.
template <typename T>
void put_id(T*& field, int32_t id) {
    const intptr_t word = id;
    std::memcpy(&field, &word, sizeof word);
}

inline geom_record make_srf(int32_t id) {
    geom_record g{};
    g.geom_id = id;
    g.db_type = DB_TYPE_GEOM;
    return g;
}

inline edge_record make_edge(int32_t id) {
    edge_record e{};
    e.crv_id = id;
    e.db_type = DB_TYPE_EDGE;
    return e;
}

} // namespace store_test
