// The library's own import-feature, outline and assembly-member steps (hooks/intf_feat_defaults.h).
#include <hooks/intf_feat_defaults.h>

#include <geometry/geom_outline.h>
#include <geometry/model_access.h>
#include <hooks/hooks.h>
#include <kernel/status.h>
#include <neutral/neut_assem.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <regen/quilt_state.h>
#include <sectools/ent_outline.h>
#include <sectools/sec_entity.h>
#include <store/feat_access.h>
#include <store/feat_create.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/intf_data.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/place_rec.h>
#include <store/record_create.h>
#include <units/model_units.h>

#include <math.h>
#include <string.h>

namespace {

constexpr int32_t kIntfPlinsGrowth = 4;
constexpr int32_t kIntfNoValue = -1;

int intf_is_part_or_assembly(const sld_part* model) {
    return model != nullptr &&
           (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART);
}

// An outline being widened: nothing yet, or a box.
struct intf_outline {
    double box[2][3];
    int have;
};

void intf_outline_take(intf_outline& outline, const double box[2][3]) {
    for (int j = 0; j < 3; ++j) {
        if (!outline.have || box[0][j] < outline.box[0][j])
            outline.box[0][j] = box[0][j];
        if (!outline.have || box[1][j] > outline.box[1][j])
            outline.box[1][j] = box[1][j];
    }
    outline.have = 1;
}

double intf_box_diagonal(const double* box) {
    double sum = 0.0;
    for (int j = 0; j < 3; ++j)
        sum += (box[3 + j] - box[j]) * (box[3 + j] - box[j]);
    return sqrt(sum);
}

int intf_form_keeps_entities_out(int32_t form) {
    return form == INTF_FORM_CSYS || form == INTF_FORM_NO_OUTLINE_926 ||
           form == INTF_FORM_NO_OUTLINE_931 || form == INTF_FORM_NO_OUTLINE_923;
}

typedef void* (*intf_geometry_fn)(sld_part* model, td_feature_record* feature, int32_t flag);

// The import feature's geometry belongs to the import family above the hooks, reached by name;
// unbound, there is none.
template <typename F>
F intf_bound(const char* name) {
    if (!tal_is_bound(name))
        return nullptr;
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// The name a new import coordinate system gets: the import file's name without folder and
// extension, else the model's; upper-cased, at most the item-name length.
constexpr int32_t kIntfCsysNameLen = 32;

void intf_csys_name(sld_part* model, const intf_data* data, char16_t name[kIntfCsysNameLen]) {
    name[0] = 0;
    const char16_t* source = nullptr;
    int32_t length = 0;
    if (data != nullptr && data->filename[0] != 0) {
        const char16_t* start = data->filename;
        for (const char16_t* c = data->filename; *c; ++c)
            if (*c == u'/' || *c == u'\\')
                start = c + 1;
        const char16_t* end = start;
        while (*end != 0 && *end != u'.')
            ++end;
        source = start;
        length = static_cast<int32_t>(end - start);
    }
    if (length == 0) {
        source = get_part_name_str(model);
        length = source != nullptr ? wslen(source) : 0;
    }
    if (length > kIntfCsysNameLen - 1)
        length = kIntfCsysNameLen - 1;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = source[i];
        name[i] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    name[length] = 0;
}

} // namespace

int csys_for_intf_feat_lib(sld_part* model, sec_entity** out, const intf_data* data) {
    if (out != nullptr)
        *out = nullptr;
    if (!intf_is_part_or_assembly(model))
        return K_NONE_FOUND;
    td_feature_record* before = get_cur_feat();
    td_feature_record* feature = create_default_feat(model);
    if (feature == nullptr)
        return K_NONE_FOUND;
    set_feature_type_lib(feature, INTF_FORM_CSYS);
    auto* csys = static_cast<sec_coord_sys*>(
        make_misc(MISC_SEC_ENTITY, INTF_CSYS_ENTITY_TYPE, INTF_CSYS_HIST_KEY, 0, -1));
    int status = K_OK;
    if (csys != nullptr) {
        csys->feat_id = feature->id;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                csys->local_sys[i][j] = i == j ? 1.0 : 0.0;
        feature->entity_ptr = reinterpret_cast<sec_entity_ptr*>(csys);
        char16_t name[kIntfCsysNameLen];
        intf_csys_name(model, data, name);
        if (name[0] != 0)
            intf_add_db_name(model, csys->id, INTF_CSYS_ITEM_TYPE, name);
    } else {
        status = K_FAILED;
    }
    append_feat_to_part(model, feature);
    swap_cur_feat(before);
    if (out != nullptr)
        *out = reinterpret_cast<sec_entity*>(csys);
    return status;
}

int add_intf_default_csys_lib(sld_part* model, const intf_data*, sec_entity** out) {
    return csys_for_intf_feat_lib(model, out, nullptr);
}

int32_t set_feature_type_lib(td_feature_record* feature, int32_t type) {
    if (feature == nullptr || feature->feat_type_ptr == nullptr)
        return kIntfNoValue;
    const int32_t previous = feature->feat_type_ptr->type;
    feature->feat_type_ptr->type = type;
    return previous;
}

int allplins_lib(place_rec* placement, place_instr** out) {
    if (out != nullptr)
        *out = nullptr;
    if (placement == nullptr)
        return K_INVALID_INPUT;
    auto* instruction = static_cast<place_instr*>(getmem(sizeof(place_instr)));
    instruction->type = kIntfNoValue;
    instruction->dim_id = kIntfNoValue;
    instruction->geometry1_id = kIntfNoValue;
    instruction->geometry2_id = kIntfNoValue;
    instruction->ref_id = kIntfNoValue;
    if (placement->place_instruction_ptrs == nullptr)
        placement->place_instruction_ptrs =
            static_cast<place_instr**>(xar_alloc(0, sizeof(place_instr*), kIntfPlinsGrowth));
    xar_append(&placement->place_instruction_ptrs, 1, &instruction);
    if (out != nullptr)
        *out = instruction;
    return K_OK;
}

int model_has_active_csys_lib(sld_part* model) {
    if (!intf_is_part_or_assembly(model))
        return 0;
    for (td_feature_record* f = model->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        if (feat_form_type(f) == INTF_FORM_CSYS)
            return 1;
    return 0;
}

int compute_intf_feat_outline_lib(sld_part* model, td_feature_record* feature, quilt_record* quilt,
                                  const double* box, double* outline) {
    if (!intf_is_part_or_assembly(model) || outline == nullptr)
        return K_INVALID_INPUT;
    intf_outline total{};
    double one[2][3];
    if (model->frst_geom_ptr != nullptr &&
        geom_list_outline(model->frst_geom_ptr, nullptr, one) == 0)
        intf_outline_take(total, one);
    for (quilt_record* q = quilt != nullptr ? quilt : model->first_quilt_ptr; q != nullptr;
         q = q->next_quilt_ptr)
        if (is_active_quilt(q) && geom_list_outline(q->first_geom_ptr, nullptr, one) == 0)
            intf_outline_take(total, one);
    for (td_feature_record* f = model->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        if (!intf_form_keeps_entities_out(feat_form_type(f)) && f->entity_ptr != nullptr) {
            double chain[6];
            init_empty_outline(chain);
            entity_list_outline(reinterpret_cast<const sec_entity*>(f->entity_ptr), chain);
            if (chain[0] <= chain[3] && chain[1] <= chain[4] && chain[2] <= chain[5]) {
                memcpy(one, chain, sizeof one);
                intf_outline_take(total, one);
            }
        }
        if (f == feature)
            break;
    }
    if (box != nullptr && intf_box_diagonal(box) > INTF_OUTLINE_MIN_DIAGONAL) {
        memcpy(one, box, sizeof one);
        intf_outline_take(total, one);
    }
    if (!total.have)
        memset(total.box, 0, sizeof total.box);
    memcpy(outline, total.box, sizeof total.box);
    return K_OK;
}

int get_model_outline_lib(sld_part* model, double* out, const hk_xform_row* transform) {
    if (!intf_is_part_or_assembly(model))
        return K_NOT_FOUND;
    double box[2][3];
    get_part_outline(model, transform, box);
    if (out != nullptr)
        memcpy(out, box, sizeof box);
    return K_OK;
}

int create_empty_part_outline_lib(sld_part*, double* box) {
    if (box != nullptr)
        memset(box, 0, 6 * sizeof(double));
    return K_OK;
}

int reset_part_outline_lib(sld_part* model) {
    if (!intf_is_part_or_assembly(model))
        return K_INVALID_INPUT;
    double box[2][3];
    compute_intf_feat_outline(model, nullptr, nullptr, nullptr, &box[0][0]);
    store_part_outline(model, box);
    set_part_accuracy_size(model, intf_box_diagonal(&box[0][0]));
    update_max_part_size(model);
    return K_OK;
}

void* get_intf_feattop_lib(sld_part* model, td_feature_record* feature, int32_t) {
    if (!intf_is_part_or_assembly(model) || feature == nullptr)
        return nullptr;
    set_fid_mode(KEY_ASSIGN, feature->idtab_ptr, feature->id);
    void* geometry = nullptr;
    if (const auto build = intf_bound<intf_geometry_fn>("interface_geometry"))
        geometry = build(model, feature, 1);
    if (geometry == nullptr)
        append_feat_to_part(model, feature);
    return geometry;
}

int add_intf_assem_component_lib(sld_part* assembly, sld_part* component, int32_t,
                                 component_record** member, double** placement) {
    component_record* added = nullptr;
    const int status = add_import_member(assembly, component, &added);
    if (member != nullptr)
        *member = added;
    if (placement != nullptr)
        *placement = added != nullptr ? &added->vectors[0][0] : nullptr;
    return status;
}

int apply_memb_scale_low_lib(sld_part* model, component_record* member, int32_t translate,
                             double factor) {
    if (!intf_is_part_or_assembly(model) || member == nullptr)
        return K_INVALID_INPUT;
    sld_part* member_model = find_session_model(member->model_type, member->model_name);
    const double ratio =
        member_model != nullptr ? unit_scale_between_models(member_model, model) : 1.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            member->vectors[i][j] *= ratio;
    // The axes stay directions of unit length; only the origin keeps the scale.
    for (int i = 0; i < 3; ++i) {
        const double length = sqrt(member->vectors[i][0] * member->vectors[i][0] +
                                   member->vectors[i][1] * member->vectors[i][1] +
                                   member->vectors[i][2] * member->vectors[i][2]);
        if (length > 0.0)
            for (int j = 0; j < 3; ++j)
                member->vectors[i][j] /= length;
    }
    if (translate)
        for (int j = 0; j < 3; ++j)
            member->vectors[3][j] *= factor;
    return K_OK;
}
