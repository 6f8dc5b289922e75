// Parameters of an interpolating spline chosen before its tangents are computed: chord length,
// or the Foley-Nielson rule (chord lengths in the metric of the points' own spread, lengthened
// by the turning angles), with the prescribed end tangents (and second-derivative vectors that
// belong to them) rescaled to the new parameter.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Parameter rules of prepare_spline_to_compute.
enum spl_param_mode : int32_t {
    SPL_PARAM_KEEP = 0,  // nothing changes
    SPL_PARAM_CHORD = 1, // every odd mode: chord length
    SPL_PARAM_FOLEY = 4, // Foley-Nielson (chord length for two points)
};

// Bits of the rescale word: the start vector, the end vector.
enum spl_rescale_bits : int32_t {
    SPL_RESCALE_START = 1,
    SPL_RESCALE_END = 2,
};

// Chooses the parameters of a spline of the type-12 layout (12, 59) or of a huge spline (67, its
// arrays chunked; any other entity is left as it is) by `mode`:
//   0: nothing at all; odd: chord length; 4: Foley-Nielson; any other: the tangent and parameter
//   arrays are brought to the number of points and the first parameter set to 0, nothing else.
// Nothing changes with fewer than two points, or when the spline's tan_cond asks for a start
// tangent (bit 1) and it has none, or an end tangent (bit 2) and it has fewer tangents than
// points. Under chord length the prescribed end tangents become unit vectors; under
// Foley-Nielson their length becomes the end chord over the end parameter step. `start_vec` and
// `end_vec` (three doubles, may be null) are rescaled with their tangent when the matching bit of
// `rescale` is set. The other tangents are left for compute_spline; tan_cond is not changed.
QUARNEL_API void prepare_spline_to_compute(sec_entity* spline, int32_t rescale, int32_t mode,
                                           double* start_vec, double* end_vec);

// out[k] = (B[k] - A[k])^T M (B[k] - A[k]) for k < count; M is 3 x 3, row by row; A and B hold
// three doubles per point.
QUARNEL_API void metric_sq_dists(const double* metric, const double* a, const double* b,
                                 int32_t count, double* out);

// metric_sq_dists on the chunked point array `points` (elements of three doubles): A[k] is element
// a_start + k and B[k] element b_start + k. An element past the end gives 0.
QUARNEL_API void metric_sq_dists_huge(const double* metric, const void* points, int32_t a_start,
                                      int32_t b_start, int32_t count, double* out);

QUARNEL_END_C
