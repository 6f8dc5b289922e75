// Revision numbers of models. A part or assembly (and the other block-holding model kinds) points
// at a block of four revision values; a few model kinds keep one int revision in the same word
// instead. A revision kind chooses the value: 1 geometry, 2 cosmetic, 3 and 99 the two others.
#pragma once
#include <stdint.h>

#include <store/part.h>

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

QUARNEL_END_C
