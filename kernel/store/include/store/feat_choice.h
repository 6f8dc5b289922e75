// Misc choices of a feature's type block: numbered user choices, 0 to 127, kept as bits of the
// choice record's four misc_choice words (choice v is bit v mod 32 of word v div 32).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct feat_type;

QUARNEL_BEGIN_C

// Number of misc choices a choice record holds.
enum { FEAT_MISC_CHOICE_COUNT = 128 };

// Choice v of the type block: 1 or 0. Member and data-sharing types (1000, 1084, 1238) keep
// their choices elsewhere: reported, 0. A value outside 0 to 127 is reported, 0. A null block or
// one without a choice record has no choice set.
int is_misc_choice(const feat_type* block, int32_t value);

QUARNEL_END_C
