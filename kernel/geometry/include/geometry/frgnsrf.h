// Foreign surfaces (FRGNSRF): the kernel's own kinds, the pipe around an edge and the sphere, and
// the kernel's side of the kinds the host provides: release and copy of a foreign primitive, and
// the dispatchers through which domain, outline, tessellation and periodicity code asks the
// right kind. A surface is of a kernel kind exactly when its `eval_fcn` is that kind's evaluator;
// `frgn_id` then holds the address of the kind's data record.
//
// The pipe: the circle of radius r swept with its centre along an edge E lying on a surface G.
// u is the angle around the edge (radians), v the edge parameter t in [0, 1]. At the edge point X
// with G's unit normal N, the tangent C' and B = N x C' / |C'| (negated with the flip flag), the
// radial direction is D = cos u N + sin u B, the point X + r D, and the normal -D (+D with the
// flip flag): by default it points from the pipe towards the edge.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;
union srf_prim;

// The data record of a pipe surface.
struct edge_pipe_data {
    edge_record* edge;     // the edge the pipe was made for; owned by the pipe (may be null)
    geom_record* geom;     // the edge's surface the pipe is evaluated on
    double radius;         // signed radius, as the pipe was made
    double eval_radius;    // the radius the evaluator uses (the signed one, its size, or 0)
    double* uv_ends;       // end tangents of the edge's uv evaluation (8 doubles), owned, or null
    int32_t flip;          // non-zero: B, and with it the side of the normal, reversed
    edge_record* cur_edge; // when set, evaluated in place of `edge` (not owned)
};

QUARNEL_BEGIN_C

// ---- Kinds -----------------------------------------------------------------------------------

// The pipe's evaluator (frgn_eval_fcn): `frgn_id` is the address of an edge_pipe_data. Always 0;
// a null record or a pipe without edge or surface leaves the outputs untouched.
int eval_edge_pipe_srf(intptr_t frgn_id, const double uv[2], double point[3], double der1[2][3],
                       double der2[3][3], double normal[3]);

// 1 when the record is a FRGNSRF evaluated by the kind's evaluator; 0 otherwise and for null.
int is_edge_pipe_frgnsrf(const geom_record* srf);
int is_sphere_frgnsrf(const geom_record* srf);
int is_pipe_or_sphere_frgnsrf(const geom_record* srf);

// The pipe's current edge, else its first edge; null when the surface is not a pipe.
edge_record* pipe_frgnsrf_edge(const geom_record* srf);

// Evaluation radius of a pipe or sphere := the signed radius / its size / 0. Nothing for other
// surfaces. With `refresh` set the surface's outline is recomputed.
void set_pipe_sphere_radius(geom_record* srf, int refresh);
void set_pipe_sphere_abs_radius(geom_record* srf, int refresh);
void zero_pipe_sphere_radius(geom_record* srf, int refresh);

// For a pipe or sphere: the points at uv a and uv b, each moved by its unit normal, and the
// squared distance of the two times the signed radius squared (the distance the two uv would have
// on the surface of the signed radius, whatever the evaluation radius). 0 for other surfaces.
double pipe_sphere_pnt_dist_sqr(const geom_record* srf, const double uv_a[2], const double uv_b[2]);

// Derivatives (Nu, Nv) of the unit normal of a pipe or sphere, with the surface's `orient` and in
// the world system. 0; K_INVALID_INPUT for null arguments; K_NOT_APPLICABLE for another surface
// (outputs zero).
int frgnsrf_norm_ders(const geom_record* srf, const double uv[2], double nder[2][3]);

// ---- Primitive life cycle (allocation: alloc_frgnsrf_prim of the store) ----------------------

// Frees a FRGNSRF primitive with its kind data. A host kind is released by the host and its
// answer returned; otherwise the kernel frees the kind's data (for a pipe, first its edge and its
// end tangents) and the primitive, and answers 1. Null gives 0.
int release_frgnsrf_prim(srf_prim* prim);
// A new primitive copied from `prim`, with kind data of its own (a pipe gets a new edge record
// copied from its edge). Host merge and interference-fillet kinds are copied by the host (null
// when it does not). Null for null.
srf_prim* copy_frgnsrf_prim(const srf_prim* prim);

// ---- Dispatchers over the kinds ----------------------------------------------------------------

// Sample count per direction for the grid of a host kind; n for other kinds.
int frgnsrf_max_grid(const geom_record* srf, int n);
// Periodicity flags and periods (cleared first): 1 when the kind answered. Pipe: (1, 0),
// (2 pi, 0); sphere: (1, 1), (2 pi, 2 pi).
int frgnsrf_periodicity(const geom_record* srf, int32_t flags[2], double periods[2]);
// Tessellation steps in u and v for a chord height: the host kind's, else the generic steps.
int frgnsrf_mesh_step(const geom_record* srf, double chord_height, double steps[2]);
// Numbers of parameters of a host kind; nothing written for other kinds.
void frgnsrf_num_params(const geom_record* srf, int32_t* nu, int32_t* nv);
// The 3D box of the surface over a uv box, from the host kind that knows it. K_NOT_IMPLEMENTED
// (13) for a kind without an outline service: the caller computes the box itself.
int frgnsrf_outline(const geom_record* srf, const double uv_low[2], const double uv_high[2],
                    double outline[2][3], int refine);
// 1 when the uv lies so far outside the surface's range that evaluation is in trouble (factor
// below 1: 10), as the kind judges it; 0 for kinds that do not judge.
int frgnsrf_uv_far_out(const geom_record* srf, const double uv[2], double factor);
// How far the uv may move (limits: umin, vmin, umax, vmax) with angle flags, from the kind that
// knows; the flags are cleared first. Always 0.
int frgnsrf_limits_of_move(const geom_record* srf, const double uv[2], double limits[4],
                           int32_t angle_flags[2]);
// Tessellation steps of the kernel's kinds: the pipe's u step is the angle step of its radius,
// its v step 1/(n - 1) for n points of its edge; other surfaces take the angle step of the radius
// of their kind data in both directions. `unused_a` and `unused_b` are not read.
int frgnsrf_kernel_mesh_steps(const geom_record* srf, double unused_a, double unused_b,
                              double steps[2]);

QUARNEL_END_C
