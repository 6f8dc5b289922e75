// How the fix questions read the id context: the current feature's id table when the context is
// valid (a mode from KEY_NO_FID to KEY_REUSE with an id table), else none. These sit on the hot
// paths of geometry code: a mode check, a null test and a bit test, nothing more.
#pragma once
#include <stdint.h>

#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part.h>

// The id table whose fix bits answer for the feature being regenerated; null without a valid
// context.
inline fid_tab* fix_context_table() {
    const int32_t mode = cur_id_mode();
    if (mode < KEY_NO_FID || mode > KEY_REUSE)
        return nullptr;
    return cur_id_table();
}

// Bit `fix` of the context's table (not null). The common case is a bit inside the array; the
// rest (no array, a number with no bit) goes through the reporting test.
inline int fix_context_bit(const fid_tab* idtab, int32_t fix) {
    if (idtab->cr_flags_xar != nullptr && fix >= 0 && fix < FIX_BIT_WORDS * 32)
        return (static_cast<uint32_t>(idtab->cr_flags_xar[fix / 32]) >> (fix % 32)) & 1u;
    return fidtab_fix_bit_test(idtab, fix);
}
