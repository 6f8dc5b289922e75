// Revision numbers of models. A part or assembly (and the other block-holding model kinds) points
// at a block of four revision values; a few model kinds keep one int revision in the same word
// instead. A revision kind chooses the value: 1 geometry, 2 cosmetic, 3 and 99 the two others.
#pragma once
#include <stdint.h>

#include <store/part.h>

struct feat_rev_rec;

// The revision block of a model, created as (-9999, 0, 0, 0).
struct part_revnum {
    int32_t geom_revnum;  // kind 1; -9999 until the geometry is first revised
    int32_t cosm_revnum;  // kind 2
    int32_t third_revnum; // kind 3
    int32_t last_revnum;  // kind 99
};

// Values answered where no revision value exists.
inline constexpr int32_t REVNUM_NONE = -9999;    // a kind the object does not keep
inline constexpr int32_t REVNUM_NO_OBJECT = -5;  // an object kind without revisions
inline constexpr int32_t REVNUM_CMP_NEWER = 101; // cmp_obj_revnum: the object is newer, or unknown
inline constexpr int32_t REVNUM_CMP_NOT_NEWER = 102;

QUARNEL_BEGIN_C

// A new block (-9999, 0, 0, 0), owned by the caller; free_revnum releases one (null allowed).
part_revnum* alloc_revnum(void);
void free_revnum(part_revnum* revnum);

// Objects are model records (sld_part or one that begins like it: id, type, key table, state
// word, then the revision word). The block of an object of type 1, 2, 4, 19, 37, 105, 121 or 122;
// other types are reported ("invalid object type %d") and answer null, as does a null object.
part_revnum* get_obj_revnum_str_ptr(void* object);
// The int revision of an object of type 7, 11 or 16; other types are reported and answer null.
int32_t* get_obj_revnum_int_ptr(void* object);

// Block objects: the value of the kind (1, 2, 3, 99; another kind -9999, as does a missing
// block). Int objects: the int for kinds 1 and 2, else -9999. Other objects (and null): -5.
int32_t get_obj_revnum(void* object, int32_t kind);
// Stores `value` into the int revision slot for kinds 1 and 2; other kinds leave it.
void set_obj_revnum_int(int32_t* slot, int32_t kind, int32_t value);
// 101 when the object's first revision value is -5 or larger than `revision`, else 102; 101 for
// objects without revision.
int32_t cmp_obj_revnum(void* object, int32_t revision);

// --- Revisions of features ------------------------------------------------------------------
// Features keep their revision in td_feature_record::revnum, and a revision table of the
// references they were built on (feat_rev_rec, store/part_subrecords.h).

// The revision of a feature record (kind 3, or a member of kind 18); any other record (or null) is
// reported ("non-feat or memb") and answers -1.
int32_t get_feat_revnum(const void* feature);
// Copies the revision of `source` into `destination`. K_OK; -1, reported, when either is not a
// feature record.
int copy_feat_revnum(const void* source, void* destination);

// Frees every entry of the table with its member array (a null entry is reported and skipped),
// then the entry array; the table record itself stays, emptied. Null is allowed.
void clear_revnum_table(feat_rev_rec* table);
// A deep copy of `source` (entries, their member arrays and the two ints) into `destination`,
// whose previous entries are released first. K_OK, or K_INVALID_INPUT for a null argument.
int copy_revnum_table(const feat_rev_rec* source, feat_rev_rec* destination);
// Gives `destination` a fresh deep copy of `source`'s revision table, releasing the table it had
// (a source without table leaves the destination without one). K_OK, or K_INVALID_INPUT when
// either is not a feature record.
int replace_feat_revnum_table(const td_feature_record* source, td_feature_record* destination);

// The largest revision any earlier state of the feature had; never below the feature's own
// revision. -1 for a null feature.
int32_t get_feat_largest_prev_rev_num(td_feature_record* feature);
// 1 when the feature's revision is below its largest previous revision.
int feat_rev_is_older(td_feature_record* feature);

QUARNEL_END_C
