// The search for singular lines of surfaces: the iso-lines a surface maps to one 3D point (a
// cone's apex, a sphere-like torus's poles, a spline's collapsed boundary row, a ruled surface's
// point curve, a revolved profile's end on the axis), with the parameter width around each that
// corresponds to a 3D tolerance; the record of up to four of them, and the questions whether a
// uv value or a 3D point lies on one.
//
// Boxes are uv boxes (umin, vmin, umax, vmax). A line of direction 0 is v = param (u varies
// along it), direction 1 is u = param.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <topology/srf_sing_lines.h>

struct geom_record;

// Room the arrays of find_srf_sing_lines need.
inline constexpr int SRF_SING_FIND_MAX = 12;

QUARNEL_BEGIN_C

// The singular lines of the surface, in the order its type finds them: params, directions and
// widths (tols, for the 3D tolerance e) into arrays of at least SRF_SING_FIND_MAX entries. With a
// box only the lines meeting it survive (a periodic fixed parameter is first moved by periods
// towards the box's middle). Mode 1 samples spline surfaces more widely and is handed to the
// host functions of foreign surfaces. Answers the number of lines (0 for null arguments, a
// surface without a primitive, or a tolerance that is not positive and finite).
QUARNEL_API int find_srf_sing_lines(const geom_record* srf, const double* box, double* params,
                                    int32_t* dirs, double* tols, double e, int mode);

// The first up to four lines of find_srf_sing_lines (e = get_new_part_eps, mode 0) in the
// record; answers the number copied, which is also the record's count. The record is zeroed
// first; 0 for a null surface or record.
QUARNEL_API int calc_sing(const geom_record* srf, const double* box, srf_sing_lines* out);

// calc_sing with mode 1.
QUARNEL_API int calc_sing_all(const geom_record* srf, const double* box, srf_sing_lines* out);

// All lines without a box, mode 1, e = get_new_part_eps.
QUARNEL_API int all_srf_sing_lines(const geom_record* srf, double* params, int32_t* dirs,
                                   double* tols);

// find_srf_sing_lines with the part accuracy (get_part_eps) as e and mode 1.
QUARNEL_API int find_srf_sing_lines_eps(const geom_record* srf, const double* box, double* params,
                                        int32_t* dirs, double* tols);

// 1 when the uv lies on one of the n lines: the first i with |params[i] - c| < 0.001 tols[i], c
// being v for direction 0 and u for direction 1 (its index into *index when given); else 0.
QUARNEL_API int uv_on_sing_line_index(const double uv[2], int n, const double* params,
                                      const int32_t* dirs, int* index, const double* tols);

// 1 when the uv lies on one of the surface's lines (calc_sing within the box), with that line's
// direction in *dir when given; else 0.
QUARNEL_API int uv_near_sing_line(const geom_record* srf, const double* box, const double uv[2],
                                  int* dir);

// 1 when the 3D point lies within `distance` of the image of one of the surface's lines
// (calc_sing within the box; a negative distance never matches): *param the line's param and
// *index the uv component it fixes (1 - direction). Else 0.
QUARNEL_API int pnt_at_srf_sing(const geom_record* srf, const double* box, const double pnt[3],
                                double distance, double* param, int* index);

// The number of the surface's lines lying inside the box by more than their width, found with
// the box as the surface's uv box (restored afterwards); up to four of them into the record
// when one is given. 0 for a null surface or box.
QUARNEL_API int sing_lines_inside_box(geom_record* srf, const double box[4], srf_sing_lines* out);

// 1 when the derivative across the line x_(1-k) = a (the derivative in coordinate 1 - k) stays
// parallel (within cosine 0.999999755, either sense) at the middle and at eight equally spaced
// points from start to end of the free coordinate k's range from srf_angle_ranges; 0 when it
// turns, for a range below 1e-9, k other than 0 and 1, or a null surface.
QUARNEL_API int isoline_tangent_is_const(const geom_record* srf, int k, double a);

// The free parameter p (in/out) on the singular line uv[index] = a at which the surface leaves
// the line in the 3D direction w: Newton from the given p on the triple product of the unit
// normal built from the derivative across the line and the mixed derivative, w and the
// derivative across (steps below scale x 1e-9 converge). 0 without solving when that derivative
// stays parallel along the line (w cannot select a parameter); otherwise the Newton status (0
// converged, p then updated; 25 for a degenerate evaluation) or the status of building the
// derivative curve. K_INVALID_INPUT for a null surface, direction or p, an index other than 0 and
// 1, a zero or non-finite direction or a non-finite a or p.
QUARNEL_API int sing_line_param_for_dir(const geom_record* srf, const double w[3], int index,
                                        double a, double scale, double* p);

QUARNEL_END_C
