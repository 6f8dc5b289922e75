// Small filters over point lists: dropping points that crowd their predecessor, and testing that
// points lie along a line.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Walking from the last point to the second, removes each point closer than `tol` to its
// predecessor; the index of every removed point is appended to `removed` (a growable array of
// int32_t, held by its holder) when that holder is given. Answers the new count (0 for a null
// holder).
int32_t remove_close_pnts(sec_vec3** points, double tol, int32_t** removed);

// 1 when every one of the n points lies within `tol` of the line through `origin` along the unit
// vector `dir`, else 0 (0 also for null arguments with n > 0).
int pnts_within_line_tol(int32_t n, const sec_vec3* points, double tol, const double* origin,
                         const double* dir);

QUARNEL_END_C
