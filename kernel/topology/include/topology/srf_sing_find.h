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

QUARNEL_END_C
