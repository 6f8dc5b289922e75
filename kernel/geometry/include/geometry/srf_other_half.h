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
struct sld_part;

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
// ---- Halves found by their sources (compatibility fix 531)

// The surface the record's copy history leads to (through "COPY", "DRAFT", "OFFSET", "COPY TRF",
// and "COPY DIF" by the host's "osh_get_diff_copy_parent"), or null when the walk ends at a
// surface that no longer exists. `feats` (when given) collects pairs (marker, id): (-1, feature)
// for the transforming features met (compatibility fix 3942), (history type, surface) for the
// recorded steps. *part (when given) is the part the walk ended in. The current part is kept.
geom_record* osh_get_diff_copy_parent(const geom_record* geom, int32_t** feats, sld_part** part);
// The source description of a half: its copy source with list and part, and, for a CONE or TORUS
// made as a fillet, the pair of the fillet's defining surfaces followed to their own sources
// (their list and part in feats2, part2). pair[0] is the source otherwise, pair[1] null. 0.
int srf_half_sources(const geom_record* geom, int32_t** feats1, sld_part** part1, int32_t** feats2,
                     sld_part** part2, geom_record* pair[2]);
// The first record from `first` on (through next_geom_ptr), other than geom, of geom's type (and,
// for the revolved analytic types, the same surface by the kernel's length tolerance) whose
// source description has this pair, these parts and these lists; null when none.
geom_record* find_half_with_sources(geom_record* first, geom_record* const pair[2],
                                    const geom_record* geom, const int32_t* feats1,
                                    const int32_t* feats2, const sld_part* part1,
                                    const sld_part* part2);
// find_half_with_sources over the list that holds geom, then the other quilts of the current
// part; with nothing found, pair[0] (unless both lists are empty under compatibility fix 809).
geom_record* find_other_half_in_part(geom_record* const pair[2], const geom_record* geom,
                                     const int32_t* feats1, const int32_t* feats2,
                                     const sld_part* part1, const sld_part* part2);
// The defining surfaces of a fillet of history `type` (208: the two sides of edge ref1; 254:
// surfaces ref1 and ref2; 259 and 2004: the side of one-sided edge ref1 and the neighbour of the
// fillet that lies next to edge ref2). 1 when at least one was found.
int fillet_def_srfs(const geom_record* geom, int32_t type, int32_t ref1, int32_t ref2,
                    geom_record* pair[2]);
// Whether a CONE or TORUS with this history type counts as made as a fillet.
int fillet_hist_counts(const geom_record* geom, int32_t type);
// 1 when both integer lists (growable arrays, null empty) are equal.
int same_feat_lists(const int32_t* a, const int32_t* b);

// 1 for a record that may have another half: a revolved type, or a TAB_CYL with a closed curve
// while compatibility fix 1307 is on.
int srf_has_halves(const geom_record* geom);

QUARNEL_END_C
