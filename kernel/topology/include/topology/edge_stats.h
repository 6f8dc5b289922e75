// Statistics of an edge's point array against the part tolerance, and whether the edge is bad:
// the two uv points of one entry may map to different places (gaps), the chord between
// neighbouring points may stray from the intersection of the surfaces (sag), and neighbouring
// chords may have very different lengths (spacing). All distances are in tolerances.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;

// Limits of the nine values of one_edge_bad_stats: a value above its limit makes the edge bad.
inline constexpr double EDGE_STATS_RATIO_LIMIT = 1.15;
inline constexpr double EDGE_STATS_SAG_LIMIT = 10.0;
inline constexpr double EDGE_STATS_GAP_LIMIT = 1.0;
// Status of edge_mid_gap_status for a mid-segment gap above one tolerance.
inline constexpr int EDGE_MID_GAP_TOO_BIG = 239;

// The edge's statistics, filled by calc_edge_stats.
struct edge_stats {
    int32_t crv_id;
    int32_t n_pnts;
    int32_t kind; // 2 for an edge without a surface on a side, TANGENT_EDGE, or the edge's type
    double int_pnt_gap;
    double end_pnt_gap;
    double int_mid_gap;
    double int_mid_spread;
    double int_sag;
    double end_mid_gap;
    double end_mid_spread;
    double end_sag;
    double spacing_ratio; // at least 1
};

QUARNEL_BEGIN_C

// Fills the statistics of the edge with distances divided by eps. Coinciding neighbouring points
// are reported ("Edge id=%d has coinciding points") and left out of the spacing ratio.
void calc_edge_stats(edge_record* edge, double eps, edge_stats* stats);
// 1 when the edge is bad against the part tolerance; the nine values (spacing ratio, end sag,
// end mid spread, end point gap, end mid gap, interior sag, interior mid spread, interior point
// gap, interior mid gap) go to `values` when given. 0 with the values untouched for a null edge
// or one without surfaces.
QUARNEL_API int one_edge_bad_stats(edge_record* edge, double values[9]);
int edge_is_bad_ratio(edge_record* edge);
int edge_has_large_sag(edge_record* edge);
// Bad, and one of the gap or spread values above `limit`.
int edge_is_bad_at(edge_record* edge, double limit);
int edge_is_bad(edge_record* edge);
// 0 with the outs 0 when not bad; else 1 with (ratio too big, sag too big, gap too big).
int edge_bad_stats_flags(edge_record* edge, int* ratio, int* sag, int* gap);
// EDGE_MID_GAP_TOO_BIG when the largest gap at the middles of the segments exceeds
// 1.000000001 tolerances, else 0; the largest gap to *max_gap when given.
int edge_mid_gap_status(const edge_record* edge, double* max_gap);

QUARNEL_END_C
