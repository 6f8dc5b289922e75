// What the section files share among themselves.
#pragma once
#include <stdint.h>

// The type word of segment `seg_id` of the sketch being solved, or -1 (silently) when there is
// no such segment.
int32_t gsec_cur_segm_type(int32_t seg_id);
