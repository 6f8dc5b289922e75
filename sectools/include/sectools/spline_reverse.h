// Reversal of interpolating splines: points and tangents in reverse order, tangents negated,
// parameters mirrored (p becomes last - p, in reverse order), the start and end bits of
// tan_cond exchanged (0x1 with 0x2, 0x8 with 0x10) and the flip negated (the caller that means
// to keep the flip negates it back).
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// A spline (12). Other kinds and null are left alone.
void reverse_spline_ent(sec_entity* ent);
// A spline with second-derivative end conditions (59): also exchanges der2st and der2end.
void reverse_spline2nd_ent(sec_entity* ent);
// A huge spline (67), whose arrays are segmented.
void reverse_huge_spline_ent(sec_entity* ent);

QUARNEL_END_C
