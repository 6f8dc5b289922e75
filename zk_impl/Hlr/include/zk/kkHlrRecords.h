// What the renderer hands the kernel's hidden-line computation and what the computation reports
// back. The computation is looked up by name ("hlr_compute_pieces"); until the kernel binds it a
// drawing fails with K_FAILED after a report.
#pragma once
#include <stdint.h>

struct sld_part;
struct geom_record;

inline constexpr const char* kkHlrComputeName = "hlr_compute_pieces";

// One placed part to draw.
struct hlr_part_instance {
    sld_part* part;
    // The first geometry of the list to draw.
    geom_record* first_geom;
    // 4 x 4, row by row.
    double placement[16];
};

// A model curve drawn with the part.
struct hlr_curve_entry {
    int32_t kind; // always 1
    void* curve;  // the curve's kernel reference
    int32_t flag; // 0
};

inline constexpr int32_t kkHlrSegmentEdge = 0;
inline constexpr int32_t kkHlrSegmentCurve = 1;

// One segment of an edge or curve as the computation reports it.
struct hlr_segment {
    int32_t kind; // kkHlrSegmentEdge or kkHlrSegmentCurve
    // Edge segments: the model edge's id, the ids of the surfaces on its two sides (-1 for none),
    // and the kernel edge (a model edge or one the computation made, such as a silhouette).
    int32_t edge_id;
    int32_t surface_ids[2];
    // The kernel edge or curve.
    void* kernel_object;
};

// Called for every segment: the context given to the computation, the instance and its position
// in the instance array (-1 for none), the segment, its parameter range and its visibility flag.
// A nonzero answer stops the computation, which then answers that status.
typedef int (*hlr_segment_fn)(void* context, const hlr_part_instance* instance, int32_t index,
                              const hlr_segment* segment, double start, double end,
                              int32_t visibility);

// (instances, instance count, 0, 0, curve-entry arrays (one per instance, each ended by an entry
// of kind 0, or null), view as 16 doubles, 0, 0, context, segment callback) -> status.
typedef int (*hlr_compute_pieces_fn)(const hlr_part_instance* instances, int32_t count,
                                     void* reserved0, void* reserved1,
                                     hlr_curve_entry* const* curves, const double view[16],
                                     void* reserved2, void* reserved3, void* context,
                                     hlr_segment_fn callback);
