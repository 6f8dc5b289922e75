// Outlines of surfaces: the axis-aligned 3D box (xmin, ymin, zmin, xmax, ymax, zmax) that holds a
// surface over a uv box (umin, vmin, umax, vmax). The analytic and swept types have closed forms
// that reach the exact extremes; every other type is sampled on a grid whose cells are refined
// towards the surface's interior extremes. An outline encloses its surface: it is what the coarse
// 3D tests and the part size rely on.
//
// A transform, where one is taken, is a 4 x 3 local-to-world frame (the layout of a surface's
// local_sys) applied to every point before it joins the box; null means none.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

// Compatibility fixes these outlines test on the surface's own feature.
inline constexpr int32_t OUTLINE_FIX_EXACT = 1190; // closed forms of the swept types, refinement
inline constexpr int32_t OUTLINE_FIX_ANISOTROPIC =
    3424; // cells split in halves where one way is flat
// A surface boundary type whose outline is refused.
inline constexpr int32_t OUTLINE_REFUSED_BOUNDARY = 6;
// The most grid samples of one surface.
inline constexpr int32_t OUTLINE_MAX_SAMPLES = 85000;
// The depth a cell refinement may reach when the caller gives a negative maximum.
inline constexpr int32_t OUTLINE_DEFAULT_MAX_DEPTH = 24;

QUARNEL_BEGIN_C

// ---- One surface -----------------------------------------------------------------------------

// The box of the surface over `uv_box` (null: its envlp), with the refinement of the extrema. 1
// when the box is final; 0 when the refinement was due but failed in a cell or was skipped for a
// box too large (the box is still written and encloses the samples), or for bad input (reported).
QUARNEL_API int surface_outline(const geom_record* srf, const double* uv_box,
                                const double (*transform)[3], double box[2][3]);
// The same without the refinement pass (1 unless the input is bad).
int surface_outline_coarse(const geom_record* srf, const double* uv_box,
                           const double (*transform)[3], double box[2][3]);
// The worker of both: `refine` switches the refinement on, `max_depth` bounds the depth of the
// cells (negative: OUTLINE_DEFAULT_MAX_DEPTH).
int surface_outline_low(const geom_record* srf, const double* uv_box, const double (*transform)[3],
                        double box[2][3], int refine, int max_depth);
// The box of a FILLET_SRF from its cross-section arcs. Another type prints
// "fillsrf_outline: wrong surface type\n" (unless in user run mode) and leaves the box.
void fillsrf_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                     double box[2][3]);

// ---- Stored outlines -------------------------------------------------------------------------

// Recomputes the surface's uv environment (set_uv_env) and then its stored outline over its new
// envlp. 0; K_INVALID_INPUT for null.
int refresh_srf_outline(geom_record* srf);
// refresh_srf_outline for every surface of the next_geom_ptr chain from `first`. 0.
int refresh_srf_list_outlines(geom_record* first);
// The stored outline of every surface of the chain from `first`, over its envlp as it stands
// (contours and envelopes untouched). 0.
int calc_srf_list_outlines(geom_record* first);

// ---- Workers (they add to the box; the first point initialises it unless stated) -------------

void plane_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                   double box[2][3]);
// CYLINDER, CONE and OFFSET_CONE.
void cyl_cone_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                      double box[2][3]);
void torus_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                   double box[2][3]);
void srf_rev_outline(const double uv_box[4], double box[2][3], const geom_record* srf,
                     const double (*transform)[3]);
void tab_cyl_outline(const geom_record* srf, double box[2][3], const double uv_box[4],
                     const double (*transform)[3]);
// The arc of a FILLET_SRF's cross-section at v over [umin, umax]; `first` initialises the box.
void fillsrf_section_outline(const double uv_box[4], int first, const double (*transform)[3],
                             double box[2][3], const geom_record* srf, double v);
// Corrects the sampling counts and steps of a CYL_SPLSRF whose angle turns more than once across
// the uv box: at least 13 steps a turn in that direction, when that makes the step smaller.
void cyl_splsrf_step_fix(const double uv_max[2], const double uv_min[2], const geom_record* srf,
                         int32_t counts[2], double steps[2]);
// Refines the cell [ulo, uhi] x [vlo, vhi] of a sampling grid: its corner points (surface
// coordinates, before the transform) in the order (ulo, vlo), (uhi, vlo), (ulo, vhi), (uhi, vhi),
// and its edge midpoints (umid, vlo), (umid, vhi), (ulo, vmid), (uhi, vmid) where known (`mids`
// null or any entry null: evaluated). Adds the evaluated points to the box, splitting until the
// cell's centre lies within the squared tolerance of its corners' average. 1 when every sub-cell
// got flat; 0 when one went past the maximum depth (negative: 24) or got narrower than 1e-9.
int outline_cell_refine(const geom_record* srf, const double corners[4][3], double ulo, double uhi,
                        double vlo, double vhi, const double* const* mids,
                        const double (*transform)[3], double tol_sq, double box[2][3],
                        int anisotropic, int depth, int max_depth);

QUARNEL_END_C
