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

// The FIX_FORM rows (cur_fix1395_form927, feat_fix1588_applies, feat_fix1588_form_on) also ask
// the form of a feature, and wait for the feature-form tests they need: not built yet.

// A predicate published under a registry name at start-up.
struct fix_predicate_binding {
    const char* name; // registry name
    int (*predicate)(void);
};

// The predicates start-up publishes, in the order of the module; `*count` (may be null) gets
// their number.
const fix_predicate_binding* fix_predicate_bindings(int32_t* count);

QUARNEL_END_C
