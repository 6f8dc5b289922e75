// Singular lines of surfaces: iso-parameter lines that a surface maps to one 3D point (a cone's
// apex, the poles of a sphere-like torus). A line of direction 0 is v = param (u runs along it),
// one of direction 1 is u = param; tol is the parameter width around it that stands for the 3D
// tolerance of the search.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

inline constexpr int SRF_SING_MAX = 4;

// Up to four lines; entries beyond count are undefined (callers that keep the record zero it).
struct srf_sing_lines {
    int32_t count;
    double param[SRF_SING_MAX];
    double tol[SRF_SING_MAX];
    int32_t dir[SRF_SING_MAX];
};

QUARNEL_BEGIN_C

// The params, in record order, of up to two lines that fix coordinate c (lines of direction
// 1 - c); the number written to values.
QUARNEL_API int sing_params_of_dir(const srf_sing_lines* lines, int c, double values[2]);

QUARNEL_END_C
