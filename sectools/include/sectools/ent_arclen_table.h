// The arc-length table of a section entity over its parameter range [0, 1]: a one-dimensional
// spline record whose parameters are the entity's parameters, whose values are the arc length
// reached there and whose tangents are the speeds |C'| (the length's derivative by the
// parameter), so that the record interpolates the length as a function of the parameter.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

QUARNEL_BEGIN_C

// Fills `table` (dimension 1, end conditions 0) at `steps` equal parameter steps, multiplied by
// the entity's number of smooth pieces unless the hook "is_eval_by_length_new_tess" answers 0;
// `reserved` must be null. The length of each step is integrated by the 5-point Gauss rule on
// |C'|. K_OK; K_INVALID_INPUT for a null entity or table or steps below 1; the evaluation's
// status otherwise (the table then emptied).
QUARNEL_API int ent_arclen_table(const sec_entity* ent, int32_t steps, const void* reserved,
                                 spl_data* table);

QUARNEL_END_C
