// The record pools of the tessellation code: triangle facets, their vertices and the per-corner
// vertex data of facet representations come from three process-wide pools, made once when the
// session is made and freed whole when it goes.
#pragma once
#include <stdint.h>

#include <qb/mem.h>
#include <tessellation/facet_records.h>

enum tess_pool_kind : int32_t {
    TESS_POOL_FACET = 0,       // a triangle facet
    TESS_POOL_VERTEX = 1,      // a triangle vertex
    TESS_POOL_VERTEX_DATA = 2, // the data of one facet corner
    TESS_POOL_COUNT = 3
};

// Record sizes in bytes of each pool, in the order of tess_pool_kind: those of the triangle
// representation's records.
inline constexpr int32_t tess_pool_record_size[TESS_POOL_COUNT] = {
    static_cast<int32_t>(sizeof(tri_fct_facet)), static_cast<int32_t>(sizeof(tri_fct_vertex)),
    static_cast<int32_t>(sizeof(tri_fct_vtx_data))};

// Makes the three pools; pools made already are kept. Answers K_OK.
int tess_pools_setup(void);

// Frees the three pools with every record they handed out; harmless when there are none.
void tess_pools_release(void);

// The pool of records of `kind`; null before tess_pools_setup, after tess_pools_release and for
// a kind out of range.
qb_pool* tess_pool(tess_pool_kind kind);
