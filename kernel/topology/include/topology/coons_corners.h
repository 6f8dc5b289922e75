// Corner data of a four-sided patch made from four boundary curves: the corner points and the
// corner twists (mixed derivatives) that the Coons surface's evaluation needs beside its curves.
//
// Working order of the curves: C0 = p_dn_ent (v = 0, a function of u), C1 = p_le_ent (u = 0, a
// function of v), C2 = p_up_ent (v = 1), C3 = p_ri_ent (u = 1); curve (a, b) is C(2a + b). Every
// curve runs over [0, 1].
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct prim_coons;
struct sec_entity;

QUARNEL_BEGIN_C

// For curve (a, b): its first derivatives at 0 and 1 into ders[a][b][0] and ders[a][b][1], and
// one corner point into corners[2a + (a != b)]: its point at 0 when a == b, at 1 otherwise.
// corners is laid out as point_matrix (corner u = i, v = j at 2i + j). The first failing
// evaluation's status (nothing more written), else 0.
int coons_corner_data(sec_entity* const curves[4], int a, int b, double corners[4][3],
                      double ders[2][2][2][3]);

// Fills point_matrix and uvder_matrix of the primitive from its four curves: the twist at corner
// (i, j) is the mean of the change of the v-derivative from u = 0 to u = 1 at v = j and of the
// u-derivative from v = 0 to v = 1 at u = i. 0; K_INVALID_INPUT for a null primitive or curve
// (nothing written), or an evaluation's status.
int coons_patch_data(prim_coons* coons);

QUARNEL_END_C
