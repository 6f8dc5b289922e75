// Creation of features and of the default models, the feature date tests, the part attribute
// setters and the part's largest size.
//
// A new feature is a record of kind 3 with its own id table, type block and local data, registered
// in its part's key table; `create_feature` also appends it to the part's chain and layer list and
// makes it the creating feature of the id context (KEY_REUSE on its id table), so that the records
// built next belong to it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;
struct fid_tab;
struct feat_type;

enum feat_create_constants : int32_t {
    FEAT_LOCAL_DATA_GROWTH = 5,
    FEAT_NEW_ID = -1,          // init_tal_feat: take a new key
    PART_ATTR_TEMP = 215,      // the part carries temporary features
    PART_ATTR_TEMP_62 = 62,    // set and cleared with the temporary state
    PART_ATTR_TEMP_61 = 61,    // cleared with it
    PART_ATTR_TEMP_214 = 214,  // cleared with it
    FIX_MAX_SIZE_NO_GEOM = 280 // a part without surfaces keeps its largest size up to date
};

QUARNEL_BEGIN_C

// A new feature record in `*out`. With a part it is registered in the part's key table: under a
// new key of table `selector` (-1 the main table; `notify` tells the host of the new key) when
// `id` is -1, else under `id`, which must be an existing empty key. Without a part its id is -1.
// Its id table is new (alloc_fid_tab); the host's "init_tal_feat" is then told of it. With
// `restore` the id context is saved before and installed again after. The feature is in no list:
// that is the caller's work. K_OK; K_INVALID_INPUT for no output, an id below -1 or a taken key;
// the status of the key table when the id cannot be stored (nothing is created then).
int init_tal_feat(sld_part* part, td_feature_record** out, int notify, int32_t selector, int32_t id,
                  int restore);

// A new feature of `part` (null: the current part) under a new key: marked as having curves,
// with a miscellaneous history field, appended to the chain and the layer list, the current
// feature, and the creating feature of the id context (KEY_REUSE). Null without a part or when
// the part has no key table.
td_feature_record* create_feature(sld_part* part, int restore);
// create_feature (part, 1).
td_feature_record* create_default_feat(sld_part* part);

// A new current part model of fixed accuracy `model_eps` with one feature; the history duplicate
// check is switched off. The caller frees it with free_g_model.
sld_part* create_default_g_model_enviroment(double model_eps);
// A new current part model with one feature and the id context KEY_ASSIGN on it; the history
// duplicate check is switched off. The caller frees it with free_g_model.
sld_part* set_default_geom_model(void);

// A new feature (create_feature (part, 0)) added to the features of the part's temporary feature
// set (store/tmp_feats.h). Null when the part has no set: the feature is created all the same and
// stays on the part.
td_feature_record* create_temp_feature(sld_part* part);

// A block for a feature record, from a pool made on first use. Only the size of a feature record
// is served: another size is reported and answers null.
void* getmem_for_feat(size_t size);
// A feature type block: ids -1, attributes and choices cleared (the choice record included).
feat_type* alloc_feat_type_data(void);

// Whether the creation (regeneration) date of the table is below release major.minor, that is
// major * 1000 + minor. A null table means the id context's table when the context is valid;
// without a table (or its dates) the call is reported ("cannot find idtab_ptr") and answers 0.
int feat_creat_date_is_less_low(const fid_tab* idtab, int32_t major, int32_t minor);
int feat_regen_date_is_less_low(const fid_tab* idtab, int32_t major, int32_t minor);

// Sets (clears) attribute n (from 1) of a part or assembly; another model is reported
// ("non-solid passed!") and left alone. Both answer K_OK.
int put_part_attr(sld_part* part, int32_t n);
int clear_part_attr(sld_part* part, int32_t n);
// With `flag`: attributes 215 and 62 set; without: 62, 61 and 214 cleared. K_OK.
int part_attrs_set_temp(sld_part* part, int flag);

// Sets max_part_size to the accuracy context's size when the part has a first feature and
// surfaces, or a first feature whose id table has fix 280 and the part is a part model. K_OK, or
// K_INVALID_INPUT for a null part.
int update_max_part_size(sld_part* part);

QUARNEL_END_C
