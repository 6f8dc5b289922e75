// Faceted representations of a part's geometry: the older faceted quilt (`faceted_qlt`, polygon
// facets bounded by loops over an edge table) and the triangle representation
// (`new_faceted_qlt`). Fields lie in memory in the order given; the work words are never
// stored. Huge arrays of the base library (`har_*`) are held by their handle.
#pragma once
#include <stdint.h>

struct sld_part;

// ---- Faceted quilt (polygon facets) ---------------------------------------------------------

struct fct_vertex {
    double xyz[3];
};

// An edge between two facets; each pair is (side 0, side 1) except vtx (first, second vertex).
struct fct_edge {
    int32_t vtx[2];
    int32_t nbr[2];       // the facet on each side, -1 when free
    int32_t dir[2];       // +1 runs from vtx[0] to vtx[1], -1 the other way, 0 free
    int32_t next_edge[2]; // next edge of each side's facet loop
};

// A loop of a facet, chained through next_loop.
struct fct_loop {
    int32_t trv_n_cnt; // +n outer loop, -n hole
    int32_t first_edge;
    fct_loop* next_loop;
};

struct fct_facet {
    double normal[3];
    fct_loop* first_loop; // the outer loop first, holes after it
    int32_t work_index;
};

struct faceted_qlt {
    int32_t id;
    int32_t type;
    int32_t attr;  // 0x1 closed shell, 0x8 outline valid
    void* vtx_har; // huge arrays of fct_vertex, fct_edge and fct_facet
    void* edge_har;
    void* facet_har;
    faceted_qlt* next_fct_rep;
    int32_t work_word; // transient
    double outline[2][3];
};

// ---- Triangle representation ----------------------------------------------------------------

struct tri_fct_facet;

struct tri_fct_vertex {
    double xyz[3];
    tri_fct_facet* facet_ptr; // the first facet that uses it, or null
    int32_t work_index;
};

struct tri_fct_vtx_data {
    double vtx_normal[3];
    double texture_uv[2];
    int32_t work_index;
};

struct tri_fct_facet {
    tri_fct_vertex* vtx_ptr[3];        // counter-clockwise seen from the side the normal points to
    tri_fct_vtx_data* vtx_data_ptr[3]; // or null
    tri_fct_facet* nbr_ptr[3];         // across the edge opposite vertex k, null at an open edge
    double normal[3];
    int32_t work_index;
};

struct new_faceted_qlt {
    int32_t id;
    int32_t type; // 630 for a representation a part holds
    int32_t attr; // 0x1 closed, 0x8 outline valid, 0x10 triangles, 0x40 always in analyses,
                  // 0x100 never in analyses
    sld_part* model_ptr;
    void* vtx_har;      // huge arrays of pointers to tri_fct_vertex, tri_fct_vtx_data and
    void* vtx_data_har; // tri_fct_facet
    void* facet_har;
    double outline[2][3];
    new_faceted_qlt* next_fct_rep;
    int32_t feat_id; // -1 when none
};
