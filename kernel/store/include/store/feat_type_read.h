// The after-read step of a feature's type block.
#pragma once
#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// After a feature's type block is read: a file older than engine version 452 holds one attribute
// word (read into the external place of the block entry's `attributes` field), which becomes the
// first of the block's seven attribute words, the others 0; a block of type 1061 keeps its
// records' pointers, so the pointer-to-id translation is switched off. Answers 0; a null block is
// reported and changes nothing.
int feat_type_after_read(void* type_block, ugc_dd_entry* entry, ugc_file* file);

QUARNEL_END_C
