// How the two surfaces of an edge meet along it and at its ends: convex or concave crease,
// tangent meeting, whether the points of a tangent edge can be refined onto both surfaces, and
// which neighbouring edges continue an edge smoothly at a vertex.
//
// An edge has surfaces S0 and S1 (crv_hdr_geom_ptr), directions crv_pnt_dir and a point array of
// uv pairs (u, v on S0, then u, v on S1). Ends are numbered 0 (start, t = 0) and 1 (end, t = 1).
// Normals are the oriented unit normals of eval_srf.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

// Answers of edge_normal_turn_low.
enum edge_turn_kind : int {
    EDGE_TURN_UNDECIDED = -1, // one-sided, or the surfaces nearly tangent
    EDGE_TURN_CONVEX = 0,
    EDGE_TURN_CONCAVE = 1,
};

// Below this |(A x N0) . N1| the surfaces count as meeting tangentially.
inline constexpr double EDGE_TURN_TANGENT_LIMIT = 0.0014;
// Normals closer than this cosine count as parallel for the tangent refinement.
inline constexpr double EDGE_TANGENT_NORMAL_COS = 0.996;
// Most edges taken around a vertex.
inline constexpr int VERTEX_FAN_CAPACITY = 8;
// Compatibility fixes read here.
inline constexpr int32_t FIX_EDGE_TANGENT_1_5_DEG = 169;
inline constexpr int32_t FIX_EDGE_TANGENT_UV_DOT = 565;
inline constexpr int32_t FIX_EDGE_TANGENT_UV_DOT_EPS = 622;

// Functions of other families reached by name (unbound: see each operation):
// - the refined uv directions of two edges at a vertex, int-less: double (e1, end1, e2, end2);
#define EDGE_MEET_UV_DIR_DOT "edge_end_uv_dir_dot"
typedef double (*edge_meet_uv_dir_dot_fn)(const edge_record* e1, int end1, const edge_record* e2,
                                          int end2);
// - whether the surfaces of an edge meet tangentially along it: int (edge);
#define EDGE_MEET_IS_TANGENT "is_tangent_edge"
typedef int (*edge_meet_question_fn)(const edge_record* edge);
// - the tangent direction of the numeric intersection: void (unit vector);
#define EDGE_MEET_NINT_TANGENT_DIR "nint_set_tangent_dir"
typedef void (*edge_meet_nint_dir_fn)(const double dir[3]);
// - the point refinement of the numeric intersection from a start status: int (status, 15, uv
//   pair in/out, out) -> 0 on success.
#define EDGE_MEET_NINT_SET_STATUS "nint_set_status"
typedef int (*edge_meet_nint_status_fn)(int status, int flags, double uv[4], void* out);

QUARNEL_BEGIN_C

// The angle (0 to pi) between the edge's direction leaving it at its end and the other edge's
// direction entering it at its end; 0 when the other edge continues the edge smoothly. The
// direction at an end is the unit cross product of the two surface normals there when the edge
// is two-sided and that product is at least 0.0014 long, else the edge's unit tangent; it is
// oriented along the edge. -1 for a null edge or an end other than 0 and 1.
double edge_end_angle(const edge_record* edge, int end, const edge_record* other, int other_end);

// 1 concave, 0 convex, -1 undecided (null or one-sided edge, an edge without points, surfaces
// nearly tangent at t). An inconsistent orientation (the two tests disagree) is reported under
// "cnvx_edge" and the first test decides.
int edge_normal_turn_low(const edge_record* edge, double t);
int edge_normal_turn(const edge_record* edge);
// 1 when e2 continues e1 smoothly at their common vertex, -1 when it folds back, 0 otherwise;
// 0 for null edges or ends other than 0 and 1.
int edge_ends_tangent(const edge_record* e1, int end1, const edge_record* e2, int end2);
// Number of edges around the vertex at the edge's end that continue it smoothly; the last such
// edge and its far end go to the outs (may be null). 1 for a null edge; 0 when the fan is empty,
// open, larger than 8 or holds only the edge.
int vertex_tangent_edges(const edge_record* edge, int end, edge_record** out_edge, int* out_end,
                         int need_crease, int need_tangent_nbrs);
// 1 when the tangent edge's points can be refined onto the intersection of its surfaces, 0 when
// not, -1 when the normals at a stored point are not parallel (also for a null or one-sided edge
// or an edge of fewer than two points).
int edge_tangent_refinable(edge_record* edge, int include_ends);
// 0 for a one-sided edge or class 0, -1 for a crease, else edge_tangent_refinable.
int edge_tangency_check(edge_record* edge, int include_ends);
// Refines the uv pair onto both surfaces: 1 when refined and moved by at most the part tolerance,
// else 0 (also for null input). The pair is refined in place in both cases.
int edge_pnt_refine_srfs(geom_record* const srfs[2], double uv[4], int32_t edge_type,
                         const edge_record* edge, double t);

QUARNEL_END_C
