// Translation between the pointers that records hold in memory and the ids that a model file
// holds in their place. A process-wide switch suspends it for the stretches of a file whose
// records keep their pointers (a feature of type block 1061, a feature's own geometry field).
//
// A reference field is a pointer-wide word. Turned into an id it holds the id widened to the
// whole word, so that the 32-bit word a model file stores at the field's place (its first four
// bytes) is the id; turned back, the id is taken from those first four bytes, whatever the rest
// of the word holds.
//
// Every surface, edge, quilt, logical object, faceted representation and feature record starts
// with its id: the key under which the part's key table holds it.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct fid_tab;
struct topo_increment;

// Directions of the bulk translations.
enum dbkey_translate_dir : int32_t {
    DBKEY_TO_IDS = 0, // pointers become ids (before a write)
    DBKEY_TO_PTRS = 1 // ids become pointers (after a read)
};

// Answer of a bulk translation to pointers when a positive id named no record.
inline constexpr int DBKEY_TRANSLATE_MISSING = 4;

QUARNEL_BEGIN_C

// Sets the translation switch: non-zero on, 0 off. On at load and outside reads and writes.
// Answers the previous setting.
QUARNEL_API int set_dbkey_translation(int on);
// The switch's setting (1 on, 0 off).
QUARNEL_API int get_dbkey_translation(void);

// With the switch on and a non-null pointer in the field at `field`: the field gets the id (the
// first word) of the record it points to. `kind` names the record kind and is not needed.
// Answers `field`; a null address answers null.
QUARNEL_API void* dbkey_ptr_to_id(void* field, int32_t kind);

// With the switch on and a non-zero id in the field at `field`: the field gets the record that
// the model's key table holds under that id, null when none (or without a model). Answers the
// field's new value; null while the switch is off, for an id of 0 (never looked up) and for a
// null address.
QUARNEL_API void* dbkey_id_to_ptr(const sld_part* model, void* field);

// Translates every record reference of a feature's topology increment in `direction`
// (DBKEY_TO_PTRS or DBKEY_TO_IDS): the object references of its element arrays (both sides of
// before/after pairs, next-element references, the edges inside the stored contours) and its
// first surface, first quilt and first logical object. Answers DBKEY_TRANSLATE_MISSING when,
// going to pointers, a positive id named no record (the field is null), else 0; a null increment
// answers 0.
QUARNEL_API int incr_translate(const sld_part* model, topo_increment* incr, int32_t direction);

// Translates the references held by the records that the id table's history names and that the
// model holds: each surface's next surface and the first edge of each of its contours; each
// edge's two surfaces, two next edges and two reference surfaces; each logical object's next
// logical object; with miscellaneous entries, each quilt's (history type 501) first surface and
// next quilt and each faceted quilt's (history type 503) next faceted quilt. With `further` set,
// going to pointers, an edge's surface that is not the surface the model holds under its stored
// id becomes null. Same answer as incr_translate.
QUARNEL_API int fid_geom_translate(const sld_part* model, fid_tab* tab, int32_t direction,
                                   int further);

QUARNEL_END_C
