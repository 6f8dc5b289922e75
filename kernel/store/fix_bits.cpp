// The fix bits of id tables: testing, setting, copying and sizing them, the bits a new feature
// gets, and the answer for the feature being regenerated.
#include <kernel/status.h>
#include <store/fix_bits.h>
#include <store/fix_context.h>
#include <store/id_owner.h>
#include <store/part.h>

#include <qb/report.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>

#include <cstring>

namespace {

constexpr int32_t FIX_BIT_COUNT = FIX_BIT_WORDS * 32;

inline uint32_t fix_mask(int32_t fix) {
    return uint32_t{1} << (static_cast<uint32_t>(fix) % 32u);
}

// The word holding bit `fix`, or null (reported under `routine`) when the table cannot hold it.
// Arrays hold at least FIX_BIT_WORDS words, so the number alone decides whether the bit exists.
uint32_t* fix_word(const fid_tab* idtab, int32_t fix, const char* routine) {
    if (idtab == nullptr) {
        dbg_err_crash(routine, "NULL id table");
        return nullptr;
    }
    if (idtab->cr_flags_xar == nullptr) {
        dbg_err_crash(routine, "id table without fix bits");
        return nullptr;
    }
    if (fix < 0 || fix >= FIX_BIT_COUNT) {
        dbg_err_crash(routine, "fix number %d out of range", static_cast<int>(fix));
        return nullptr;
    }
    return reinterpret_cast<uint32_t*>(idtab->cr_flags_xar) + fix / 32;
}

bool has_fix_bits(const fid_tab* idtab, const char* routine) {
    if (idtab == nullptr) {
        dbg_err_crash(routine, "NULL id table");
        return false;
    }
    if (idtab->cr_flags_xar == nullptr) {
        dbg_err_crash(routine, "id table without fix bits");
        return false;
    }
    return true;
}

void set_bit(fid_tab* idtab, int32_t fix) {
    reinterpret_cast<uint32_t*>(idtab->cr_flags_xar)[fix / 32] |= fix_mask(fix);
}

} // namespace

extern "C" int fidtab_fix_bit_test(const fid_tab* idtab, int32_t fix) {
    const uint32_t* word = fix_word(idtab, fix, "fidtab_fix_bit_test");
    return word != nullptr && (*word & fix_mask(fix)) != 0 ? 1 : 0;
}

extern "C" void fidtab_fix_bit_set(fid_tab* idtab, int32_t fix, int on) {
    uint32_t* word = fix_word(idtab, fix, "fidtab_fix_bit_set");
    if (word == nullptr)
        return;
    if (on == 1)
        *word |= fix_mask(fix);
    else
        *word &= ~fix_mask(fix);
}

extern "C" int set_fix_for_version(fid_tab* idtab, int32_t fix, int32_t marker) {
    if (fix_word(idtab, fix, "set_fix_for_version") == nullptr)
        return K_INVALID_INPUT;
    if (marker == FIX_MARKER_ALWAYS) {
        set_bit(idtab, fix);
        return K_OK;
    }
    const fix_entry* entry = find_fix_entry(fix);
    if (entry == nullptr) {
        dbg_err_crash("set_fix_for_version", "%d is no fix number", static_cast<int>(fix));
        return K_INVALID_INPUT;
    }
    // A fix without a release (-1) passes: nothing is older than no release.
    if (!trl_vers_is_less(entry->release))
        set_bit(idtab, fix);
    return K_OK;
}

extern "C" int set_all_version_fixes(fid_tab* idtab) {
    if (!has_fix_bits(idtab, "set_all_version_fixes"))
        return K_INVALID_INPUT;
    fix_entry* table = nullptr;
    int32_t count = 0;
    load_fix_table(&table, &count);
    for (int32_t i = 0; i < count; ++i) {
        const fix_entry& entry = table[i];
        if (entry.predicate != nullptr && entry.predicate(entry.fix) == 0)
            continue;
        if (entry.release == -1 || !trl_vers_is_less(entry.release))
            set_bit(idtab, entry.fix);
    }
    return K_OK;
}

extern "C" int copy_fix_bits(fid_tab* destination, const fid_tab* source) {
    if (destination == nullptr || source == nullptr) {
        dbg_err_crash("copy_fix_bits", "NULL id table");
        return K_INVALID_INPUT;
    }
    if (destination == source || source->cr_flags_xar == nullptr)
        return K_OK;
    int32_t words = xar_count(&source->cr_flags_xar);
    if (destination->cr_flags_xar != nullptr) {
        const int32_t room = xar_count(&destination->cr_flags_xar);
        if (room < words)
            words = room;
    } else {
        destination->cr_flags_xar =
            static_cast<int32_t*>(xar_alloc(words, static_cast<int32_t>(sizeof(int32_t)), 1));
        if (destination->cr_flags_xar == nullptr) {
            dbg_err_crash("copy_fix_bits", "cannot allocate %d words", static_cast<int>(words));
            return K_INVALID_INPUT;
        }
    }
    std::memcpy(destination->cr_flags_xar, source->cr_flags_xar,
                static_cast<size_t>(words) * sizeof(int32_t));
    return K_OK;
}

extern "C" int fidtab_fix_bits_ensure(fid_tab* idtab, const int32_t* legacy) {
    if (idtab == nullptr) {
        dbg_err_crash("fidtab_fix_bits_ensure", "NULL id table");
        return K_INVALID_INPUT;
    }
    const int32_t words = FIX_BIT_WORDS;
    if (idtab->cr_flags_xar == nullptr) {
        idtab->cr_flags_xar =
            static_cast<int32_t*>(xar_alloc(words, static_cast<int32_t>(sizeof(int32_t)), 1));
        if (idtab->cr_flags_xar == nullptr) {
            dbg_err_crash("fidtab_fix_bits_ensure", "cannot allocate %d words",
                          static_cast<int>(words));
            return K_INVALID_INPUT;
        }
        if (legacy != nullptr)
            std::memcpy(idtab->cr_flags_xar, legacy, FIX_LEGACY_WORDS * sizeof(int32_t));
    } else if (xar_count(&idtab->cr_flags_xar) < words) {
        if (xar_resize(&idtab->cr_flags_xar, words) != XAR_OK) {
            dbg_err_crash("fidtab_fix_bits_ensure", "cannot grow the fix bits to %d words",
                          static_cast<int>(words));
            return K_INVALID_INPUT;
        }
    }
    return K_OK;
}

extern "C" int cur_fix_is_on(int32_t fix) {
    const fid_tab* idtab = fix_context_table();
    // Without a feature context every fix is on: code that runs outside a regeneration takes the
    // newest behaviour.
    return idtab == nullptr ? 1 : fix_context_bit(idtab, fix);
}

extern "C" int feat_fix_is_on(const td_feature_record* feature, int32_t fix) {
    if (feature == nullptr || feature->idtab_ptr == nullptr)
        return 0;
    return fidtab_fix_bit_test(feature->idtab_ptr, fix);
}

extern "C" int geom_fix_is_on(const geom_record* geom, int32_t fix) {
    // A surface answers with the fixes of the feature that made it; without an owner (no
    // surface, one no longer registered, no feature) the feature being regenerated answers.
    fid_tab* idtab = nullptr;
    if (geom == nullptr || get_geom_fid_table(geom, &idtab) != K_OK || idtab == nullptr)
        return cur_fix_is_on(fix);
    return fidtab_fix_bit_test(idtab, fix);
}
