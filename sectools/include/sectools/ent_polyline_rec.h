// The polyline record of an entity: the points it is sampled at and their box, as the entity
// intersections keep it per entity while they filter pairs by boxes and walk polyline legs.
#pragma once
#include <stdint.h>

#include <sectools/sec_entity.h>

struct ent_polyline_rec {
    void* holder;    // the entity's holder in its section list, or null
    sec_entity* ent; // the entity sampled
    double box[6];   // the polyline's box: minimum x, y, z, then maximum x, y, z
    int32_t n_pnts;  // the number of points; 0: not built yet
    sec_vec3* pnts;  // growable array of the points, owned by the record (the caller frees it)
};
