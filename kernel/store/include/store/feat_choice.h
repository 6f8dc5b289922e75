// Misc choices of a feature's type block: numbered user choices, 0 to 127, kept as bits of the
// choice record's four misc_choice words (choice v is bit v mod 32 of word v div 32).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct feat_type;
struct td_feature_record;

QUARNEL_BEGIN_C

// Number of misc choices a choice record holds.
enum { FEAT_MISC_CHOICE_COUNT = 128 };

// Choice v of the type block: 1 or 0. Member and data-sharing types (1000, 1084, 1238) keep
// their choices elsewhere: reported, 0. A value outside 0 to 127 is reported, 0. A null block or
// one without a choice record has no choice set.
int is_misc_choice(const feat_type* block, int32_t value);
// Set and clear choice v of the type block, refused (reported, K_FAILED) as is_misc_choice
// refuses; a null block or one without a choice record is K_FAILED, nothing written. K_OK.
int put_misc_choice(feat_type* block, int32_t value);
int clear_misc_choice(feat_type* block, int32_t value);
// 1 for a feature of form 989 whose misc choice 1 is set; 0 otherwise and for null.
int feat_is_form_989_choice1(const td_feature_record* feature);

QUARNEL_END_C
