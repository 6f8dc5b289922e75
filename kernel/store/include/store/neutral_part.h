// The neutral-part record of a model and the records below it that the model's own appearance,
// layer, user-parameter and item-name store keeps there (hooks/neutral_*.h). The neutral file
// describes the same record; the lists that only the neutral file fills (features, surfaces,
// edges, views, notes ...) are held here as untyped growable arrays and belong to that side.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// An image of a colour entry: a name of at most 31 characters and its terminator, then a second
// text that only a host's texture-name function fills.
struct neut_texture_name {
    char name[32];
    char path[260];
};
static_assert(sizeof(neut_texture_name) == 292, "an image record is 292 bytes");

// One appearance in a model's colour table. A file that lacks a field gives the default named.
struct neut_color_tab {
    double color_rgb[3];        // red, green, blue, each 0 to 1
    double ambient;             // "0.9"; below -1: the entry holds an RGB only
    double diffuse;             // "0.9"
    double specular;            // "0.8"
    double spec_coef;           // "0.5"
    double transmission;        // "0"
    double highlight[3];        // "0.0"
    double reflection;          // "0"
    neut_texture_name* bump;    // owned; null when none
    neut_texture_name* decal;   // owned; null when none
    neut_texture_name* texture; // owned; null when none
};

// The colour of one element (surface, quilt, or -1 for the model) on each of its two sides.
struct neut_element_color {
    int32_t element_id;    // "0"
    int32_t color_inds[2]; // "-1": index into color_tab per side, -1 for none
    void* surf_pl[2];      // placement of the colour per side (a getmem block, owned) or null
};

// The colour record of a model.
struct neut_colors {
    double* color_rgb;                  // growable array the store never fills; freed with it
    neut_color_tab* color_tab;          // growable array of entries (growth 10)
    neut_element_color* element_colors; // growable array (growth 100), sorted by element_id
};

// A layer of a model, also kept under its id in the model's database keys.
struct intf_layer {
    int32_t id;      // a database key of the model
    int32_t db_type; // INTF_LAYER_DB_TYPE
    char16_t* name;  // at most INTF_LAYER_NAME_MAX characters, owned
    int32_t user_id;
    int32_t* ids;      // growable array of item ids (growth 10); an id may be another layer's
    int32_t operation; // display operation: 1 for a new layer; 2 and 3 blank
};

inline constexpr int32_t INTF_LAYER_DB_TYPE = 641;
inline constexpr int INTF_LAYER_NAME_MAX = 80;

// An interface parameter value: 176 bytes whose first int32 is its value type.
inline constexpr int32_t NEUT_PARAM_VALUE_SIZE = 176;

// A user parameter of an object of the model (the model itself: ref_id -1).
struct neut_attribute {
    char16_t* name;     // owned
    void* value;        // NEUT_PARAM_VALUE_SIZE bytes from getmem, owned
    int32_t ref_id;     // "-1"
    int32_t ref_type;   // "-1"
    char16_t* ref_name; // owned, or null
};

// A name of an object of the model.
inline constexpr int NEUT_ITEM_NAME_UNITS = 32;
struct neut_item_name {
    char16_t name[NEUT_ITEM_NAME_UNITS];
    int32_t obj_id;   // "-1"
    int32_t obj_type; // "-1"
};

// The neutral-part record. Growable arrays are held as a pointer to their first element.
struct Neutral_part {
    int32_t revnum;
    double rel_accuracy;
    double accuracy;
    double outline[2][3];
    int32_t accuracy_is_relative;
    void* neut_format;
    void* mass_props;
    int32_t time_stamp;
    neut_colors* colors; // null until the first colour is set
    void* dimensions;
    void* features;
    void* quilts;
    void* surfaces;
    void* edges;
    void* geometric_tolerance;
    void* datum_curves;
    void* datum_planes;
    void* coord_systems;
    void* units;
    neut_attribute** attributes; // growable array (growth 100) of owned entries
    intf_layer** layers;         // growable array of owned entries
    void* views;
    void* xsecs;
    neut_item_name** item_names; // growable array (growth 100) of owned entries, sorted
    void* faceted_reps;
    void* geometric_tolerances;
    void* annotation_features;
    void* set_datum_tags;
    void* annot_planes;
    void* notes;
    void* model_class;
    double angular_dim_tolerance;
    double linear_dim_tolerance;
    int32_t* format_flags; // not a file field: the neutral format flags, absent unless set
};
