// The foot of the perpendicular from a point to a section entity: the unit parameter t at which
// the vector from the curve point to the given point is normal to the tangent, and on request
// the distance. A one-dimensional Newton iteration from a coarse start (samples, or a polyline of
// the entity with a walk along the curve's extension when the nearest point lies past an end);
// circular entities first try the closed form.
//
// Parameters are those of eval_section_entity (0 at the start, 1 at the end, flip honoured) and
// are never clamped: lines, arcs and conics extend freely, free-form entities within the window
// [-4.5, 5.5] of the unit range.
//
// Statuses: 0; FOOT_OUT_OF_WINDOW (26) a free-form entity's parameter left the window;
// FOOT_NO_CONVERGENCE (33) no acceptance within 15 iterations; another status of the solver or
// the evaluator as they report it; K_INVALID_INPUT (92) a null entity or output, or a point or
// start that is not finite. On failure the parameter holds no meaningful foot and no distance is
// written.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

inline constexpr int FOOT_OUT_OF_WINDOW = 26;
inline constexpr int FOOT_NO_CONVERGENCE = 33;
// norm_to_circle_analytic: the closed form cannot be used (the point on the axis, no radius, or
// the nearest circle point outside an arc's range).
inline constexpr int FOOT_NO_CLOSED_FORM = 4;

// The window of free-form parameters and the iteration limit.
inline constexpr double FOOT_WINDOW_LOW = -4.5;
inline constexpr double FOOT_WINDOW_HIGH = 5.5;
inline constexpr int FOOT_MAX_ITERATIONS = 15;

// A cache of start guesses for many projections onto one entity (made by
// alloc_norm_guess_cache, owned by the caller; it does not follow later edits of the entity).
enum { NORM_GUESS_SAMPLES = 0, NORM_GUESS_POLYLINE = 1 };
struct norm_guess_cache {
    int32_t kind;     // NORM_GUESS_*
    double* params;   // growable array, one parameter per point
    sec_vec3* points; // growable array
};

QUARNEL_BEGIN_C

// The foot of q on the entity from *start (used as given) or, without one, from the closed form
// of a circular entity or the coarse guess.
QUARNEL_API int normal_to_entity(const sec_entity* ent, const double q[3], const double* start,
                                 double* t, double* distance);
// The coarse start over [t0, t0 + dt]: the nearest of get_ent_num_steps samples, or the
// nearest point of the entity's polyline (walked past an end when it falls outside the range).
// flat sets the z of every curve sample to 0 first. A guess of 0 when nothing can be sampled.
QUARNEL_API void norm_to_ent_start_guess(const sec_entity* ent, const double q[3], int flat,
                                         double t0, double dt, double* t);
// A guess *t that fell outside [t0, t1] is moved along the curve's extension from the nearer
// end toward the foot (at most 5 steps); a walk that stops early leaves that end.
QUARNEL_API void norm_to_ent_walk_beyond_range(const sec_entity* ent, double t0, double t1,
                                               const double q[3], int flat, double* t);
// The nearest point of a circular entity's full circle, when its parameter lies on the entity.
// 0, or FOOT_NO_CLOSED_FORM.
QUARNEL_API int norm_to_circle_analytic(const sec_entity* ent, const double q[3], double* t);

// A new cache, or null in *cache when projections onto the entity take the closed form (or the
// entity cannot be sampled).
QUARNEL_API void alloc_norm_guess_cache(const sec_entity* ent, norm_guess_cache** cache);
// normal_to_entity from the cache's guess (no start without a cache).
QUARNEL_API int normal_to_entity_w_cache(const sec_entity* ent, const norm_guess_cache* cache,
                                         const double q[3], double* t, double* distance);
// The start guess for q from the cache.
QUARNEL_API void norm_guess_from_cache(const norm_guess_cache* cache, const double q[3], double* t);
// Frees the cache; null is ignored.
QUARNEL_API void free_norm_guess_cache(norm_guess_cache* cache);

// The foot of (xy[0], xy[1], 0), no start, no distance.
QUARNEL_API int normal_to_entity_xy(const sec_entity* ent, const double xy[2], double* t);
// As normal_to_entity; the distance is positive when q lies to the left of the curve in the XY
// plane (the tangent turned by +90 degrees points toward it by more than 1e-9), else not
// positive.
QUARNEL_API int signed_normal_to_entity_xy(const sec_entity* ent, const double q[3],
                                           const double* start, double* t, double* distance);
// As normal_to_entity in the entity's own parameters (the spline parameters or B-spline knots,
// from the first to the last value) when unit is 0; with unit 1 in unit parameters. Another
// type, or one without parameters: K_INVALID_INPUT.
QUARNEL_API int normal_to_entity_own_par(const sec_entity* ent, const double q[3], int unit,
                                         const double* start, double* t, double* distance);
// Own parameter to unit parameter and back (flip honoured); the parameter unchanged for an
// entity without a parameter array.
QUARNEL_API double ent_par_to_unit(const sec_entity* ent, double x);
QUARNEL_API double unit_par_to_ent(const sec_entity* ent, double u);

// The parameter of the entity's point nearest to q and its distance (both written unless null),
// answering the distance (-1 on failure, the parameter then unchanged). Composite curves are
// searched component by component; from a guess, the search walks on to the neighbouring
// component while the foot lies at a component's end.
QUARNEL_API double project_pnt_on_entity(const double* point, const sec_entity* ent,
                                         const double* guess, double* param, double* dist);

QUARNEL_END_C
