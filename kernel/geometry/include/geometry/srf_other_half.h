// The other half of a closed surface of revolution. A closed CYLINDER, CONE, TORUS, SRF_REV or
// OFFSET_CONE (and, with compatibility fix 1307, a TAB_CYL whose curve is closed) is stored as two
// halves, each a record of its own; these functions find one half from the other.
//
// Two halves made by one operation carry history references whose ref2 values pair as 2k and
// 2k + 1, or, for a revolved surface, whose ref1 values are complementary (x and -1 - x).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct geom_record;

QUARNEL_BEGIN_C

// The other half of `geom`, or null (no half, bad input, or nothing found).
QUARNEL_API geom_record* get_other_half(const geom_record* geom);

// The other half by the feature history. With `skip_copy` set, a half copied by "COPY" gives
// null; a "COPY DIF" half is answered by the host ("dif_other_srev_half"; unbound, null).
geom_record* dif_other_srev_half(const geom_record* geom, int skip_copy);
// The half whose reference has the partner ref2 (see osh_partner_ref2), or null.
geom_record* other_half_by_hist_ref2(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2);
// The half whose reference has the complementary ref1 (-1 - ref1), or null.
geom_record* other_half_by_hist_ref1(const geom_record* geom, fid_tab* idtab, int32_t type,
                                     int32_t ref1, int32_t ref2);

// The ref2 value of the partner half: 2 (f / 2) - (f mod 2) + 1, the quotient rounded toward
// zero (4 and 5 pair; -1 gives 2, -2 gives -1).
int32_t osh_partner_ref2(int32_t f);
// 1 for a record that may have another half: a revolved type, or a TAB_CYL with a closed curve
// while compatibility fix 1307 is on.
int srf_has_halves(const geom_record* geom);

QUARNEL_END_C
