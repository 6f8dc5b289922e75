// The contour curve: one result curve of the contour tracer, holding the free-standing spline
// of its points (`spl_data`) and the flags that its step functions share with the tracer.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct spl_data;

struct cntr_crv {
    spl_data* spl;    // the curve's points; not released with the curve
    void*** pnt_data; // holder of a growable array of pointers: per spline point its stored
                      // evaluation record (owned by the curve, released with rlsmem) or null
    int32_t extra_check_flag;     // raised by a step function when a span fails its deviation check
    int32_t extra_fine_step_flag; // once set, step functions limit the steps more finely
    int32_t step_decr_flag;       // 0: a step function clamps each step to the next point
    int32_t allow_glob_sint;      // 0: a parameter curve that crosses itself is rejected
};

QUARNEL_BEGIN_C

// A new curve over the spline: flags 0, one empty evaluation slot per spline point (none for a
// null spline).
QUARNEL_API cntr_crv* cntr_crv_alloc(spl_data* spl);
// Releases the curve's evaluation records, their array and holder, and the curve; clears
// *crv. The spline stays. A null holder or curve is fine.
QUARNEL_API void cntr_crv_free(cntr_crv** crv);

// Accessors. A null curve is reported ("NULL" under the accessor's name) and answers 0 or does
// nothing.
QUARNEL_API spl_data* cntr_crv_get_spl(const cntr_crv* crv);
QUARNEL_API int get_extra_fine_step_flag(const cntr_crv* crv);
QUARNEL_API void set_extra_check_flag(cntr_crv* crv, int value);
QUARNEL_API int get_step_decr_flag(const cntr_crv* crv);
QUARNEL_API void set_step_decr_flag(cntr_crv* crv, int value);
QUARNEL_API int get_allow_glob_sint(const cntr_crv* crv);
QUARNEL_API void set_allow_glob_sint(cntr_crv* crv, int value);

QUARNEL_END_C
