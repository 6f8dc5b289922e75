// Whether two geometry records describe the same surface, and whether they face the same way.
//
// History first, geometry second: surfaces made by one feature from one reference are the same
// whatever their data; otherwise analytic surfaces are compared by their defining values and the
// other types by their data (geometry/srf_compare.h).
//
// Results: 0 not the same; otherwise +1 or -1, the product of the two records' `orient` values
// times the relative direction of their natural normals, so +1 means both face the same way.
// Identical records give 1; a null record gives 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// is_same_srf_low with the spline tolerance 1e-15, not tight (bound by the name "is_same_srf").
QUARNEL_API int is_same_srf(const geom_record* g1, const geom_record* g2);
// is_same_srf_low with the spline tolerance 1e-15, tight.
QUARNEL_API int is_same_srf_tight(const geom_record* g1, const geom_record* g2);
// is_same_srf_low with the spline tolerance `tol`, not tight.
QUARNEL_API int is_same_srf_w_tol(const geom_record* g1, const geom_record* g2, double tol);
// The worker. Types must be equal (CONE and OFFSET_CONE mix). Analytic surfaces are compared
// within srf_same_eps (0.05 of it, with the corner check, when `tight` is set); the other types
// first by their copy and feature history, then, with compatibility fix 170, by their data.
QUARNEL_API int is_same_srf_low(const geom_record* g1, const geom_record* g2, double spline_tol,
                                int tight);

// Planes, cylinders, cones (CONE and OFFSET_CONE mix) and tori by their axes, origins and
// defining values within `tol`; with `check_corners` every envlp corner of each surface must also
// project onto the other within tol. Another type of g1 gives 0 (with a message in the user run
// mode 0).
QUARNEL_API int same_srf_analyt(const geom_record* g1, const geom_record* g2, double tol,
                                int check_corners);
// same_srf_analyt without the corner check.
QUARNEL_API int same_srf_analyt_simple(const geom_record* g1, const geom_record* g2, double tol);
// The name the edge and intersection code asks for the same test: same_srf_analyt without the
// corner check.
QUARNEL_API int same_srf_analyt_wrap(const geom_record* g1, const geom_record* g2, double tol);

// The surface at the end of the record's copy history (the record itself when it was not copied;
// null for null).
QUARNEL_API const geom_record* copy_hist_source(const geom_record* geom);

// ---- History rules, for the callers that test one of them alone

// Follows the copy history from `geom` (see copy_hist_source). When `feats` is given, the ids of
// the features along the way that transform geometry are appended to *feats (a growable array,
// created when null). *ends_copy_dif (when given) is set to 1 when the last history type read was
// "COPY DIF", else 0.
const geom_record* follow_copy_hist(const geom_record* geom, int32_t** feats, int* ends_copy_dif);
// 1 when both copy histories end at the same surface (with compatibility fix 3942, through the
// same transforming features); ends_copy_dif[0], [1] as for follow_copy_hist (null: not wanted).
int same_copy_source(const geom_record* g1, const geom_record* g2, int ends_copy_dif[2]);
// 1 when both records belong to one feature, are registered, and carry history references of one
// type in its id table: the type and both (ref1, ref2) pairs go to the outs.
int same_hist_ref_type(const geom_record* g1, const geom_record* g2, int32_t* type, int32_t ref1[2],
                       int32_t ref2[2]);
// "SWEPT" (200): equal ref2 and complementary ref1 (x and -1 - x), or the other way round.
int swept_refs_match(int32_t type, const int32_t ref1[2], const int32_t ref2[2]);
// "FILLET" (208): both ref2 0, and the defining edges' neighbouring surfaces the same straight or
// crossed.
int fillet_refs_match(const geom_record* g1, const geom_record* g2, int32_t type,
                      const int32_t ref1[2], const int32_t ref2[2]);
// 1 when both integer arrays (growable arrays, null empty) hold the same values in order.
int same_int_xarray(const int32_t* a, const int32_t* b);

QUARNEL_END_C
