// One-fix predicates: the small functions through which feature code asks for a single
// compatibility fix of the feature being regenerated (or of a given feature), with the fix number
// in the name. They give the same answers as cur_fix_is_on and feat_fix_is_on. A valid id context
// means a mode from KEY_NO_FID to KEY_REUSE together with a current id table.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct td_feature_record;

QUARNEL_BEGIN_C

// cur_fix<N>_on: bit N of the current id table with a valid context, else 1.
#define FIX_ON(fix, name) int cur_fix##fix##_on(void);
// cur_fix<N>_off: 1 when the context is valid and bit N is clear; 0 otherwise.
#define FIX_OFF(fix, name) int cur_fix##fix##_off(void);
#include <store/fix_predicates.def>

// Sets bit 250 of the current id table when the context is valid, else does nothing; answers 0.
int set_cur_fix250(void);
// 1 when fix 143 is on or fix 108 is off (cur_fix_is_on), else 0.
int cur_fix143_on_or_fix108_off(void);
// 1 when fix 626 or fix 615 is on (cur_fix_is_on), else 0.
int cur_fix626_or_fix615_on(void);
// 3 when fix 2357 is on (cur_fix_is_on), else 0: the level of the bracketing in use.
int cur_fix2357_level(void);
// Bit 1433 (1 or 0) with a valid context; -1 without one.
int cur_fix1433_state(void);
// feat_fix_is_on(feature, 1157).
int feat_fix1157_on(const td_feature_record* feature);
// feat_fix_is_on(feature, 3314).
int feat_fix3314_on(const td_feature_record* feature);
// fidtab_fix_bit_test(idtab, 491).
int fidtab_fix491_on(const fid_tab* idtab);

// Fix 1395 for the feature being regenerated, when that feature is a draft (form 927): 0 with an
// invalid id mode, 0 when the current id table has bit 1395 clear; otherwise 1 exactly when the
// current part holds, under the context's current feature id, a feature of form 927. A valid mode
// without an id table asks the feature alone.
int cur_fix1395_form927(void);
// 1 for a feature that carries imported geometry (forms 932, 967, 968) with bit 1588 of its own
// id table set and misc choice 40 clear; else 0, also for null.
int feat_fix1588_applies(const td_feature_record* feature);
// 1 for a feature that carries imported geometry with bit 1588 of its own id table set; else 0.
int feat_fix1588_form_on(const td_feature_record* feature);

// A predicate published under a registry name at start-up.
struct fix_predicate_binding {
    const char* name; // registry name
    int (*predicate)(void);
};

// The predicates start-up publishes, in the order of the module; `*count` (may be null) gets
// their number.
const fix_predicate_binding* fix_predicate_bindings(int32_t* count);

QUARNEL_END_C
