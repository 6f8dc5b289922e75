// One view of the arrays of a B-spline entity of either storage: code 19 keeps its knots,
// control points and weights in growable arrays, code 66 in segmented arrays. The knot and
// control point operations are written once against this view.
//
// Element addresses stay valid until the next insertion or resize of the same array (a growable
// array moves as it grows).
#pragma once
#include <stdint.h>

#include <sectools/sec_entity.h>

struct bsp_ref {
    sec_entity* ent = nullptr;
    bool huge = false;
    int32_t* degree = nullptr;
    int32_t* tan_cond = nullptr;
    // Holders of the three arrays: for code 19 the address of the growable array's pointer, for
    // code 66 the address of the segmented array's handle.
    void* knots = nullptr;
    void* pnts = nullptr;
    void* wts = nullptr;
};

// The view of a code-19 or code-66 entity; false (view untouched) for anything else.
bool bsp_ref_of(sec_entity* ent, bsp_ref* out);

int bsp_nknots(const bsp_ref& r);
int bsp_npnts(const bsp_ref& r);
int bsp_nwts(const bsp_ref& r);
bool bsp_rational(const bsp_ref& r);
double* bsp_knot(const bsp_ref& r, int i);
double* bsp_pnt(const bsp_ref& r, int i);
double* bsp_wt(const bsp_ref& r, int i);

// Inserts one element (a copy of `value`, which must not lie in the array) before index i.
// Answers false on failure.
bool bsp_insert_knot(const bsp_ref& r, int i, double value);
bool bsp_insert_pnt(const bsp_ref& r, int i, const double* value);
bool bsp_insert_wt(const bsp_ref& r, int i, double value);

// Sets the counts; a weight array is created when absent. False on failure.
bool bsp_resize_knots(const bsp_ref& r, int n);
bool bsp_resize_pnts(const bsp_ref& r, int n);
bool bsp_resize_wts(const bsp_ref& r, int n);
// Frees the weight array (the curve becomes non-rational).
void bsp_drop_wts(const bsp_ref& r);

// find_knot_index / knot_multiplicity on the entity's knots, whichever storage.
int bsp_find_knot_index(const bsp_ref& r, double u);
int bsp_knot_mult(const bsp_ref& r, double u, int start, double range);

// The knots copied into a new growable array (the caller frees it); null when there are none.
double* bsp_knots_copy(const bsp_ref& r);

// The knot range (last minus first), 0 with fewer than two knots.
double bsp_knot_range(const bsp_ref& r);

// Checks that the arrays describe a curve the knot operations can work on: degree at least 1;
// at least degree + 1 control points; knot count = control points + degree + 1, or control
// points + 1 for a periodic curve (tan_cond 4); knots non-decreasing, no knot value repeated
// more than degree + 1 times; as many weights as control points, each above zero. A fault is
// reported under `routine` and answered false. Without `need_order` fewer control points than
// the order pass (vectors about to be clamped).
bool bsp_well_formed(const bsp_ref& r, const char* routine, bool need_order = true);

// x moved by whole periods (last - first > 0) into [first, last] as repeated steps would move it:
// a value below first lands in [first, last), one above last in (first, last]; a value inside
// stays. Done in one step, so that far-off values cost no more; whatever rounding leaves outside
// is clamped.
double bsp_into_period(double x, double first, double last);
