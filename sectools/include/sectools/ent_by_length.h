// Evaluation of section entities by arc length, the number of sample points an entity is drawn
// and tessellated with, and the sampling of entities and entity lists into point arrays and
// polyline records.
//
// Arc length runs along the entity in its own direction (its flip applied). Lines and the
// circular kinds are linear in length; a composite curve goes component by component; every
// other curve goes through a length table: a free-standing spline record (one dimension) over the
// vertices of a fine polygon on the curve, whose abscissae are the lengths along the curve up to
// each vertex, whose values are the vertices' parameters and whose tangents are the inverse
// speeds there.
//
// Statuses: K_OK; K_FAILED (26) for sketched text and rigid groups and for an entity without
// length; -1 (ENT_BY_LENGTH_BEYOND) for a length beyond a composite's end; the length and root
// finder's statuses otherwise.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/ent_polyline_rec.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

inline constexpr int ENT_BY_LENGTH_BEYOND = -1;
// The most and the fewest sample points of get_ent_num_steps.
inline constexpr int32_t ENT_MAX_NUM_STEPS = 3000;
inline constexpr int32_t ENT_MIN_NUM_STEPS = 4;

QUARNEL_BEGIN_C

// The parameter (and, when `pnt` is given, the point) at the arc length s from the entity's
// start; with `relative` non-zero s is a fraction of the whole length. `table` (may be null) is a
// cell for the entity's length table: used when it holds one, else the table built here is left
// in it for the caller to release (release_spl_data); without a cell the table lives for this
// call only. `known` (may be null) gives the whole length of a line or circular entity, or the n
// lengths of the components of a composite curve. `len_out` (may be null) receives the length
// reached.
QUARNEL_API int eval_ent_by_length_low(const sec_entity* ent, spl_data** table, const double* known,
                                       double s, int relative, double* len_out, double* param,
                                       double* pnt);
// The same without a table cell or a known length.
QUARNEL_API int eval_ent_by_length_std(const sec_entity* ent, double s, int relative,
                                       double* len_out, double* param, double* pnt);

// The length table of an entity over [u0, u1] starting from c equal intervals (see above):
// K_OK with a new record in *table, or the length operation's status (nothing made).
QUARNEL_API int make_ent_length_table(const sec_entity* ent, double u0, double u1, int32_t c,
                                      spl_data** table);
// The length on a length table at the parameter t (the table's inverse); beyond the table's ends
// the end speeds continue it linearly.
QUARNEL_API double length_table_length_at(const spl_data* table, double t);
// Releases every table of a growable array of tables and the array, and the companion array
// (the lengths kept beside the tables; may be null).
QUARNEL_API void release_ent_length_tables(spl_data*** tables, double** companion);

// The parameter step that covers the arc length `len` at a point with the first and second
// derivatives d1, d2 (see the source for the rule), and the same on a length table at the
// parameter t.
QUARNEL_API double ent_param_step_for_length(const double* d1, const double* d2, double len);
QUARNEL_API double length_table_param_step(const spl_data* table, double t, double len);

// The number of sample points for display and tessellation: 2 for points and lines, the vertex
// count of a polyline, else from the curvature of the entity, at least 4 and at most 3000.
QUARNEL_API int32_t get_ent_num_steps(const sec_entity* ent);

// Appends get_ent_num_steps points of the entity at equal parameter steps, from its end when
// `reversed`, to the growable array of points in *points (made when absent); when the array
// already holds points the first sample is left out, being the last point already there. Answers
// the number of points appended.
QUARNEL_API int32_t sample_ent_to_points(const sec_entity* ent, int reversed, sec_vec3** points);
// Samples the record's entity at max(3, get_ent_num_steps) points at the parameters k / (n - 1)
// and appends them to the record's point array (made, growing by 10, when absent); the record's
// box grows to hold them (it starts from the first point while the record has none) and its
// point count grows by n. Answers the record's new point count; a record without an entity is
// reported and left as it is (0 for a null record).
QUARNEL_API int32_t build_ent_polyline(ent_polyline_rec* rec);
// The same for a list: forward through next_line_ptr from `first`, or with `backward` through
// prev_line_ptr sampling each entity from its end. Placeholders (49) are skipped.
QUARNEL_API int32_t sample_ent_list_to_points(const sec_entity* first, int backward,
                                              sec_vec3** points);

QUARNEL_END_C
