// Kind tests of section entities by type code (the low byte of the type word).
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// 1 for a non-null entity of code 3 (arc), 10 (circle), 15 (arc_z) or 22 (trf_arc), else 0.
int is_circular_entity(const sec_entity* ent);
// 1 for a non-null entity of code 30, 31, 32 or 58, else 0.
int is_conic_entity(const sec_entity* ent);
// 1 for a non-null full ellipse (58), or an ellipse (30) whose t1 - t0 is at least
// 2 pi - 0.0001; else 0.
int is_full_ellipse(const sec_entity* ent);

QUARNEL_END_C
