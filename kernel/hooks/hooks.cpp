// The host hooks, expanded from hook_table.def over the mechanism of hook_engine.h. What is
// written by hand here is only what differs between hooks: the adapters that shape a bound call
// and the defaults that do more than answer a constant.
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <kernel/status.h>
#include <qb/format.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>

#include <stdarg.h>
#include <string.h>

// The hooks below the store read a few fields of its records and ask it for the current part.
#include <store/dbkey.h>
#include <store/feat_create.h>
#include <store/id_owner.h>
#include <store/part.h>
#include <store/part_accuracy.h>

// The interface side's own model objects, trees and import-feature steps, which several hooks
// fall back on.
#include <hooks/intf_feat_defaults.h>
#include <hooks/material_defaults.h>
#include <hooks/model_objects.h>

#include "hook_engine.h"

namespace {

using namespace hooks;

// Adapters: the bound function receives something other than the hook's own arguments.

// The host answers through a result word that starts at 0.
int adapt_user_defined_col(tal_func f, int32_t colour) {
    int32_t result = 0;
    reinterpret_cast<int (*)(int32_t, int32_t*)>(f)(colour, &result);
    return result;
}

int adapt_number_of_colors(tal_func f) {
    int32_t result = 0;
    reinterpret_cast<int (*)(int32_t*, int32_t)>(f)(&result, 0);
    return result;
}

int adapt_using_tgl(tal_func f) {
    return reinterpret_cast<int (*)(int32_t)>(f)(0);
}

// The placement travels in the host's colour call as a side-2 request with no reference colour.
int adapt_color_placement(tal_func f, void* first, void* second) {
    return reinterpret_cast<int (*)(void*, void*, void*, int32_t, int32_t)>(f)(nullptr, first,
                                                                               second, 2, 0);
}

int adapt_annotation_transform(tal_func f, sld_part* model, void* data, int32_t n, void* more) {
    return reinterpret_cast<int (*)(sld_part*, void*, int32_t, void*, int32_t)>(f)(model, data, n,
                                                                                   more, 0);
}

// A schema routine bound by a host places entries and answers nothing the hook passes on; its
// adjust form answers an entry that the caller does not use.
int adapt_schema_setup(tal_func f, ugc_dd_entry* record) {
    reinterpret_cast<void (*)(ugc_dd_entry*)>(f)(record);
    return 0;
}

int adapt_schema_adjust(tal_func f, ugc_dd_entry* record, ugc_file* file) {
    reinterpret_cast<ugc_dd_entry* (*)(ugc_dd_entry*, ugc_file*)>(f)(record, file);
    return 0;
}

int adapt_ncfm_ref_feat(tal_func f, td_feature_record* feature) {
    return reinterpret_cast<int (*)(sld_part*, td_feature_record*)>(f)(nullptr, feature);
}

int adapt_edge_in_linked_oses(tal_func f, int32_t edge, void* list) {
    return reinterpret_cast<int (*)(int32_t, void*, int32_t)>(f)(edge, list, 0);
}

int adapt_ref_hist_and_owner(tal_func f, sld_part* model, int32_t ref, int32_t kind,
                             td_feature_record** owner, int32_t flag) {
    return reinterpret_cast<int (*)(sld_part*, int32_t, int32_t, td_feature_record**, int32_t,
                                    int32_t)>(f)(model, ref, kind, owner, flag, 0);
}

// The out feature is cleared before the cached entry (the host's or the library's) answers.
int adapt_id_to_feat(tal_func f, sld_part* model, int32_t id, int32_t* type,
                     td_feature_record** feature) {
    if (feature) {
        *feature = nullptr;
    }
    return reinterpret_cast<int (*)(sld_part*, int32_t, int32_t*, td_feature_record**)>(f)(
        model, id, type, feature);
}

// The host answers the orientation itself; the hook then reports success.
int adapt_section_orient(tal_func f, td_feature_record* feature, void* section,
                         int32_t* orientation) {
    int32_t answer = reinterpret_cast<int (*)(td_feature_record*, void*, int32_t*)>(f)(
        feature, section, orientation);
    if (orientation) {
        *orientation = answer;
    }
    return K_OK;
}

int adapt_mtrack_notify(tal_func f, int32_t event, sld_part* model, va_list* rest) {
    return reinterpret_cast<int (*)(int32_t, sld_part*, int32_t, int32_t, int32_t, int32_t,
                                    va_list*, int32_t, int32_t, int32_t)>(f)(event, model, 0, 4, -1,
                                                                             0x8010, rest, 0, 0, 0);
}

// The host is asked with the current part in front of the hook's own arguments.
int adapt_with_cur_part(tal_func f, td_feature_record* feature) {
    return reinterpret_cast<int (*)(sld_part*, td_feature_record*)>(f)(get_cur_part(), feature);
}

// A model to which a parameter was added is marked with part attribute 235, whoever added it.
constexpr int32_t part_attr_params_added = 235;

int note_params_added(sld_part* model, int result) {
    if (result != 0 && model != nullptr)
        put_part_attr(model, part_attr_params_added);
    return result;
}

int adapt_intf_param_w_unit(tal_func f, sld_part* model, int32_t id, int32_t type,
                            const char16_t* name, void* value, void* unit) {
    int result =
        reinterpret_cast<int (*)(sld_part*, int32_t, int32_t, const char16_t*, void*, void*)>(f)(
            model, id, type, name, value, unit);
    return note_params_added(model, result);
}

// The library's parameter store; the unit is the host's alone.
int intf_param_store_library(sld_part* model, int32_t id, int32_t type, const char16_t* name,
                             void* value, void*) {
    return note_params_added(model, put_param_value(model, id, type, name, value));
}

// The library's mass-property computation, which every model_mp_compute call ends in. It is not
// part of the kernel yet, so it fails with K_FAILED.
int model_mp_library(sld_part*, double, int32_t, void*, int32_t) {
    return K_FAILED;
}

// The host sees the request marked as its own; the library's computation then runs with its
// own marks, whatever the host answered.
int adapt_model_mp(tal_func f, sld_part* model, double accuracy, int32_t flags, void* result,
                   int32_t n) {
    flags |= HK_MP_BOUND_FLAG;
    reinterpret_cast<int (*)(sld_part*, double, int32_t, void*, int32_t)>(f)(model, accuracy, flags,
                                                                             result, n);
    return model_mp_library(model, accuracy, flags | HK_MP_LIBRARY_FLAGS, result, n);
}

// Defaults that do more than answer a constant. Out arguments are optional: each is written
// only when given.

int component_local_sys_identity(const void*, hk_xform_row* m) {
    if (m) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = (i == j) ? 1.0 : 0.0;
            }
        }
    }
    return K_OK;
}

sld_part* parent_assembly_none(sld_part*, void*, int32_t* value) {
    if (value) {
        *value = 0;
    }
    return nullptr;
}

int same_family_same_model(sld_part* part, void*, sld_part* other) {
    return part == other ? 1 : 0;
}

// Layers of the library's own layer store. A layer number names the layer "INTF_<number>".
constexpr size_t intf_layer_name_units = 32;

void intf_layer_name_of(int32_t number, char16_t* name) {
    tal_wsprintf(name, intf_layer_name_units, "INTF_%d", number);
}

int layer_operation_own(sld_part*, intf_layer* layer, int32_t, int32_t operation) {
    return put_layer_operation(layer, operation);
}

int object_on_intf_layer(sld_part* model, int32_t item, int32_t, int32_t number) {
    char16_t name[intf_layer_name_units];
    intf_layer_name_of(number, name);
    return put_item_on_named_layer(model, item, name, number);
}

intf_layer* intf_layer_by_number(sld_part* model, int32_t number) {
    char16_t name[intf_layer_name_units];
    intf_layer_name_of(number, name);
    return find_layer_named(model, name);
}

int layer_operate_own(sld_part* model, int32_t item, const int32_t* layer_ids, int32_t count,
                      int32_t operation, void*, void*) {
    return layer_items_operate(model, item, layer_ids, count, operation);
}

// The host's layer environment record is 32 bytes; without a host it is left empty.
constexpr int32_t layer_env_size = 32;

int layer_env_clear(sld_part*, sld_part*, void* env) {
    if (env) {
        byte_fill_func(env, layer_env_size, 0);
    }
    return K_OK;
}

// Re-reading an import feature's geometry is the host's alone; reaching here is a set-up fault.
void* reread_intf_feat_geom_unbound(sld_part*, int32_t, void*) {
    dbg_err_crash("reread_intf_feat_geom_ipt", "don't touch this!");
    return nullptr;
}

int in_back_of_xsec_unbound(void*, void*, int32_t) {
    dbg_err_crash("in_back_of_xsec_g", "algorithmic flaw");
    return 0;
}

int feat_tab_operation_default(td_feature_record*, int32_t* operation) {
    if (operation) {
        *operation = HK_OPERATION_UNBOUND;
    }
    return 1;
}

int smt_thk_feature_none(sld_part*, td_feature_record** feature) {
    if (feature) {
        *feature = nullptr;
    }
    return K_OK;
}

int feat_refs_none(sld_part*, td_feature_record*, int32_t, int32_t** ids) {
    if (ids) {
        *ids = nullptr;
    }
    return K_OK;
}

int pat_memb_none(sld_part*, td_feature_record*, int32_t* data) {
    if (data) {
        *data = 0;
    }
    return 0;
}

int section_orient_unbound(td_feature_record*, void*, int32_t* orientation) {
    if (orientation) {
        *orientation = 0;
    }
    return K_NONE_FOUND;
}

// Screens: calls that the hook answers itself.

// The feature's own id needs no search: its object kind is the answer.
int feat_own_id(int* answer, td_feature_record* feature, int32_t id, int32_t* kind, int32_t,
                int32_t, int32_t, int32_t) {
    if (!feature || feature->id != id) {
        return 0;
    }
    if (kind) {
        *kind = feature->t_feature;
    }
    *answer = 1;
    return 1;
}

// Objects of this type carry no user parameters.
constexpr int32_t usr_params_none_type = 47;

// A model holds no parameters of its own sub-models: an object of the model's type is only the
// model itself (id -1).
int usr_params_refused(int* answer, sld_part* model, int32_t id, int32_t type, hk_param_visit_fn,
                       hk_param_visit_fn, void*, void*) {
    if (type == usr_params_none_type || (model && type == model->type && id != -1)) {
        *answer = 1;
        return 1;
    }
    return 0;
}

int feature_has_placement(sld_part*, td_feature_record* feature, geom_record*, void*) {
    return feature && feature->place_rec_ptr ? 1 : 0;
}

// The current assembly is the store's current solid part; any other kind of model is the
// current part.
sld_part* cur_obj_of_kind(int32_t type) {
    return type == MODEL_TYPE_ASSEMBLY ? get_cur_solid_part() : get_cur_part();
}

sld_part* component_model_itself(sld_part* model) {
    if (model && (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART)) {
        return model;
    }
    return nullptr;
}

// The walk of traverse_all_intf_assembly: its pre-visit, post-visit and child filter, no child
// visitor, the model as top model and no member; the two trailing ints are not used.
int traverse_intf_assembly_lib(sld_part* model, sld_part* parent, hk_tree_visit_fn pre,
                               hk_tree_visit_fn post, hk_tree_visit_fn filter, int32_t** path,
                               hk_xform_row* transform, void* data, int32_t, int32_t) {
    return visit_model_tree(model, parent, pre, filter, nullptr, post, path, transform, data, model,
                            nullptr);
}

int component_id_first_word(const component_record* member) {
    if (!member) {
        return -1;
    }
    int32_t id;
    memcpy(&id, member, sizeof id);
    return id;
}

// A model's layer is the record its key table keeps under the layer id.
intf_layer* layer_by_key(sld_part* model, int32_t layer_id) {
    return static_cast<intf_layer*>(dbkey_get(model, layer_id));
}

int layer_type_through_low(sld_part* model, int32_t n, int32_t layer_id, int32_t operation) {
    return put_layer_type_low(model, find_layer(model, layer_id), n, operation);
}

int id_to_feat_own(sld_part* model, int32_t id, int32_t* type, td_feature_record** feature) {
    return id_to_feat_geom(model, id, type, feature);
}

// The search of the feature's own id table for a history of the id.
int feat_hist_search(td_feature_record* feature, int32_t id, int32_t* kind, int32_t search, int32_t,
                     int32_t, int32_t) {
    if (!feature || !feature->idtab_ptr) {
        return 0;
    }
    return get_hist_ref_of_id(feature->idtab_ptr, id, search, kind, nullptr, nullptr);
}

int ext_ref_memb_none(void*, int32_t* member) {
    if (member) {
        *member = 0;
    }
    return K_NOT_FOUND;
}

// Section entities. Deforming a UV-curve needs the library's UV-curve code or the host's.
int deform_uv_curve_unbound(const hk_xform_row*, const double*, const sec_entity*, sec_entity**) {
    dbg_err_crash("deform_3d_entity", "deform_uv_curve() not bound");
    return K_FAILED;
}

sec_entity* frame_axis_entity_unbound(const sec_entity*, int32_t, int32_t) {
    dbg_err_crash("enttools", "frame_axis_entity not bound");
    return nullptr;
}

void clean_dimv_node_unbound(sec_entity*) {
    dbg_err_crash("clean_entity", "attempt to clean a DIMEN outside tal.");
}

void release_attach_point_unbound(void*) {
    dbg_err_crash("clean_datum_ent", "attempt to clean datum ent outside tal.");
}

} // namespace

// Parameter and argument lists from a row's argument types: a0, a1 ... in order.
#define HK_COUNT(...)                                                                              \
    HK_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define HK_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, n, ...) n
#define HK_CAT(a, b) HK_CAT_(a, b)
#define HK_CAT_(a, b) a##b
#define HK_PARAMS(...) HK_CAT(HK_P, HK_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define HK_ARGS(...) HK_CAT(HK_A, HK_COUNT(__VA_ARGS__))()
#define HK_P0()
#define HK_P1(t0) t0 a0
#define HK_P2(t0, t1) HK_P1(t0), t1 a1
#define HK_P3(t0, t1, t2) HK_P2(t0, t1), t2 a2
#define HK_P4(t0, t1, t2, t3) HK_P3(t0, t1, t2), t3 a3
#define HK_P5(t0, t1, t2, t3, t4) HK_P4(t0, t1, t2, t3), t4 a4
#define HK_P6(t0, t1, t2, t3, t4, t5) HK_P5(t0, t1, t2, t3, t4), t5 a5
#define HK_P7(t0, t1, t2, t3, t4, t5, t6) HK_P6(t0, t1, t2, t3, t4, t5), t6 a6
#define HK_P8(t0, t1, t2, t3, t4, t5, t6, t7) HK_P7(t0, t1, t2, t3, t4, t5, t6), t7 a7
#define HK_P9(t0, t1, t2, t3, t4, t5, t6, t7, t8) HK_P8(t0, t1, t2, t3, t4, t5, t6, t7), t8 a8
#define HK_P10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                                             \
    HK_P9(t0, t1, t2, t3, t4, t5, t6, t7, t8), t9 a9
#define HK_P11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10)                                        \
    HK_P10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9), t10 a10
#define HK_P12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11)                                   \
    HK_P11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10), t11 a11
#define HK_P13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12)                              \
    HK_P12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11), t12 a12
#define HK_P14(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13)                         \
    HK_P13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12), t13 a13
#define HK_A0()
#define HK_A1() , a0
#define HK_A2() HK_A1(), a1
#define HK_A3() HK_A2(), a2
#define HK_A4() HK_A3(), a3
#define HK_A5() HK_A4(), a4
#define HK_A6() HK_A5(), a5
#define HK_A7() HK_A6(), a6
#define HK_A8() HK_A7(), a7
#define HK_A9() HK_A8(), a8
#define HK_A10() HK_A9(), a9
#define HK_A11() HK_A10(), a10
#define HK_A12() HK_A11(), a11
#define HK_A13() HK_A12(), a12
#define HK_A14() HK_A13(), a13

// One cache per hook body: every caller of a body shares its flag and entry.
#define HOOK_KEYED(name, key, form, result, dflt, bound, ...)                                      \
    extern "C" result name(HK_PARAMS(__VA_ARGS__)) {                                               \
        static hk_cache cache;                                                                     \
        return hk_engine<result(__VA_ARGS__)>::run(cache, key, hk_##form{#name}, dflt,             \
                                                   bound HK_ARGS(__VA_ARGS__));                    \
    }

#define HOOK_VARIADIC(name, key, result, dflt, adapter, t0, t1)                                    \
    extern "C" result name(t0 a0, t1 a1, ...) {                                                    \
        static hk_cache cache;                                                                     \
        va_list rest;                                                                              \
        va_start(rest, a1);                                                                        \
        result r = hk_engine<result(t0, t1, va_list*)>::run(cache, key, hk_once{#name}, dflt,      \
                                                            adapter, a0, a1, &rest);               \
        va_end(rest);                                                                              \
        return r;                                                                                  \
    }

#define HOOK_IDENTITY(name)                                                                        \
    extern "C" int name(tal_func fn) {                                                             \
        static hk_cache cache;                                                                     \
        return fn == hk_lookup(cache, #name, hk_once{#name}) ? 1 : 0;                              \
    }

#include <hooks/hook_table.def>

// The macros above are this file's own: a unity batch goes on with the next file.
#undef HK_COUNT
#undef HK_COUNT_
#undef HK_CAT
#undef HK_CAT_
#undef HK_PARAMS
#undef HK_ARGS
#undef HK_P0
#undef HK_P1
#undef HK_P2
#undef HK_P3
#undef HK_P4
#undef HK_P5
#undef HK_P6
#undef HK_P7
#undef HK_P8
#undef HK_P9
#undef HK_P10
#undef HK_P11
#undef HK_P12
#undef HK_P13
#undef HK_P14
#undef HK_A0
#undef HK_A1
#undef HK_A2
#undef HK_A3
#undef HK_A4
#undef HK_A5
#undef HK_A6
#undef HK_A7
#undef HK_A8
#undef HK_A9
#undef HK_A10
#undef HK_A11
#undef HK_A12
#undef HK_A13
#undef HK_A14
#undef HOOK_KEYED
#undef HOOK_VARIADIC
#undef HOOK_IDENTITY
