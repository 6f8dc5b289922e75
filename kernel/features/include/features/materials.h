// Materials of a part: each a named list of properties (sld_part::material_arr, of material_rec
// records whose first property set is the one read and written), and the part's current material
// (sld_part::mat_name_ptr). Property names come from one vocabulary, each real or text.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct material_rec;
struct sld_part;

// The vocabulary, in table order: fourteen real properties, then "CONDITION" (text),
// "INITIAL_BEND_Y_FACTOR" (real), "BEND_TABLE" (text) and the three unit properties (text).
inline constexpr int32_t MATERIAL_PROP_COUNT = 20;
inline constexpr int32_t MATERIAL_REAL_PROPS = 14;
inline constexpr int32_t MATERIAL_PROP_CONDITION = 14;
inline constexpr int32_t MATERIAL_PROP_BEND_FACTOR = 15;
inline constexpr int32_t MATERIAL_PROP_BEND_TABLE = 16;
// Wide characters of a material name and of one property text, the terminating zero included.
inline constexpr int32_t MATERIAL_TEXT_LEN = 32;

// Kinds of a property.
enum material_prop_kind : int32_t {
    MATERIAL_PROP_UNKNOWN = 0,
    MATERIAL_PROP_REAL = 1,
    MATERIAL_PROP_TEXT = 2,
};

// Statuses of the material store beside K_OK, K_NOT_FOUND (4), K_FAILED (26, an unknown property
// or a missing output for its kind) and K_INVALID_INPUT (92).
inline constexpr int MATERIAL_NO_PART = 71; // no part, or no such material where one must exist

QUARNEL_BEGIN_C

// The name of vocabulary entry `index` (0 to MATERIAL_PROP_COUNT - 1), null outside.
const char* material_prop_name(int32_t index);
// The kind of a property name; MATERIAL_PROP_UNKNOWN outside the vocabulary.
int32_t material_prop_type(const char* name);

// A new material record in no part: its name upper-cased (cut to MATERIAL_TEXT_LEN - 1
// characters), index 0, one empty property set. Null for a null name.
material_rec* material_record_new(const char16_t* name);
// Releases a record with its property sets; null is ignored.
void material_record_free(material_rec* record);

// Adds a material named `name` (upper-cased, cut to MATERIAL_TEXT_LEN - 1 characters; its index
// the material count + 1) with one property set. With `values` (MATERIAL_PROP_COUNT texts of
// MATERIAL_TEXT_LEN wide characters, in vocabulary order) every non-empty text becomes a
// property: real ones read as numbers, text ones copied. K_OK; MATERIAL_NO_PART without part;
// K_INVALID_INPUT for no name or an empty one.
int create_material(const char16_t* name, sld_part* model,
                    const char16_t (*values)[MATERIAL_TEXT_LEN]);
// Non-zero when the model has a material of `name`. The name is upper-cased in place first.
int model_has_material(char16_t* name, sld_part* model);
// Sets (or, without the value of the property's kind, removes) a property of a material's first
// set. K_OK; MATERIAL_NO_PART without part; K_NOT_FOUND without the material; K_FAILED for a
// name outside the vocabulary.
int set_material_property(const char16_t* material, sld_part* model, const char* property,
                          const char16_t* text, const double* number);
// A property's value: a copy of the text into `text` (MATERIAL_TEXT_LEN wide characters, cut) or
// the number into `number`. K_OK; MATERIAL_NO_PART without part; K_NOT_FOUND without the material
// or the value; K_FAILED for a name outside the vocabulary or no output for its kind.
int get_material_property(const char16_t* material, sld_part* model, const char* property,
                          char16_t* text, double* number);
// The model's current material name into `name` (MATERIAL_TEXT_LEN wide characters). K_OK;
// K_NOT_FOUND (the name empty) without a current material; K_INVALID_INPUT for null arguments.
int model_current_material_name(sld_part* model, char16_t* name);
QUARNEL_END_C
