// Compatibility fixes: numbered changes of behaviour, recorded per feature in its id table so that
// a model made before a fix regenerates as it did, and a feature made after it takes the new way.
//
// Fix n of an id table is bit (n mod 32) of word (n div 32) of its `cr_flags_xar` array. Every id
// table in memory holds FIX_BIT_WORDS words there: the array is made at that size when the table
// is allocated and grown to it when a table is read from an older file.
//
// None of these operations reports a status to the caller in normal use; the few that answer an
// int status answer K_OK, or K_INVALID_INPUT (reported) for a null id table or a number with no
// bit. A fix number with no bit reads as clear.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct fid_tab;
struct td_feature_record;
struct geom_record;

enum {
    MAX_FIX_NUMBER = 4639, // the last fix number of the catalogue
    // Words of an id table's fix bits: 146 (bits 0 to 4671), one word more than the last fix
    // needs; files carry arrays of this length, so the count is kept as it is.
    FIX_BIT_WORDS = 146,
    FIX_CATALOGUE_COUNT = 4629, // fix numbers in the catalogue
    FIX_LEGACY_WORDS = 11,      // cr_flags (1 word) then more_cr_flags (10 words)
    FIX_MARKER_ALWAYS = -1,     // set_fix_for_version: set whatever the release
};

// Creation predicate of a fix: nonzero when a new feature gets the fix.
typedef int (*fix_create_fn)(int32_t fix);

// One fix of the built table.
struct fix_entry {
    int32_t fix;             // the fix number
    int32_t release;         // release level that introduced it; -1 when it has none
    fix_create_fn predicate; // decides for a new feature; null: the release decides alone
};

// A row of the catalogue's description table; the table ends with a row whose fix is -1.
struct fix_descr {
    int32_t fix;
    const char* description; // one-line note of what the fix changes; null where none is kept
};

static_assert(FIX_BIT_WORDS * 32 > MAX_FIX_NUMBER, "every fix needs its bit");

QUARNEL_BEGIN_C

// ---- The catalogue

// The description table in ascending order of the fix number, ended by a row of fix -1. It is the
// authority for which numbers are fixes.
const fix_descr* fix_descr_table(void);

// Builds the fix table on the first call (host predicates are looked up then, once); stores its
// base and entry count where the pointers are given (either may be null). The table lives until
// the process ends and must not be changed.
void load_fix_table(fix_entry** base, int32_t* count);

// The entry of fix `fix` in the built table (built on demand), or null when it is no fix number.
const fix_entry* find_fix_entry(int32_t fix);

// The number of the last entry of the fix table (4639).
int32_t max_fix_number(void);

// ---- The bits of an id table

// 1 when bit `fix` of the id table is set; 0 when clear, and for a null table, a table without
// bits or a number outside the array (these reported).
int fidtab_fix_bit_test(const fid_tab* idtab, int32_t fix);

// on == 1 sets bit `fix`; any other value clears it. A null table, a table without bits or a
// number outside the array is reported and changes nothing.
void fidtab_fix_bit_set(fid_tab* idtab, int32_t fix, int on);

// Marker FIX_MARKER_ALWAYS sets fix `fix` unconditionally; any other marker sets it only when
// the release level in force is not older than the fix's release. K_OK; K_INVALID_INPUT
// (reported, nothing set) for a null table, a table without bits, or, with a release check, a
// number that is no fix.
int set_fix_for_version(fid_tab* idtab, int32_t fix, int32_t marker);

// Sets the fixes a feature created now gets: each fix whose creation predicate does not answer 0
// and whose release is not newer than the release level in force. Only sets bits. K_OK, or
// K_INVALID_INPUT (reported) for a null table or one without bits.
int set_all_version_fixes(fid_tab* idtab);

// Copies the words of the source's bits into the destination: as many as both hold when the
// destination has bits, else a new array as long as the source's. K_OK; K_INVALID_INPUT
// (reported) for a null table. A source without bits copies nothing.
int copy_fix_bits(fid_tab* destination, const fid_tab* source);

// Gives the id table its full FIX_BIT_WORDS array. A table without bits gets a zeroed array whose
// first FIX_LEGACY_WORDS words are `legacy` (the words an older file keeps in two fixed fields;
// null: zeros); a shorter array is grown with zero words and `legacy` is ignored. K_OK, or
// K_INVALID_INPUT (reported) for a null table.
int fidtab_fix_bits_ensure(fid_tab* idtab, const int32_t* legacy);

// ---- Asking whether a fix is on

// Fix `fix` for the feature of the current id context; 1 when no id context is valid (no feature
// is being regenerated, so the newest behaviour holds).
int cur_fix_is_on(int32_t fix);

// 1 when the feature is given and fix `fix` of its own id table is set; else 0.
int feat_fix_is_on(const td_feature_record* feature, int32_t fix);

// Fix `fix` of the id table of the feature that owns the surface or edge; cur_fix_is_on(fix) for
// no record, a record no longer registered under its id, or one without an owning feature.
int geom_fix_is_on(const geom_record* geom, int32_t fix);

QUARNEL_END_C
