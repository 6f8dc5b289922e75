// Default model-object functions of the interface side (hooks/model_objects.h).
#include <hooks/model_objects.h>

#include <qb/text.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <string>

namespace {

constexpr size_t kModelObjNameMax = 80;
constexpr int32_t kModelObjGModel = 629;

} // namespace

int set_model_object_name(sld_part* model, const char* name) {
    if (model == nullptr || name == nullptr)
        return 1;
    if (model->type == MODEL_TYPE_ASSEMBLY && get_cur_part() == model) {
        set_cur_part(nullptr);
        set_cur_solid_part(model);
    }
    std::string upper(name);
    if (upper.size() > kModelObjNameMax)
        upper.resize(kModelObjNameMax);
    tal_cnvrt_to_upper(upper.data());
    char16_t wide[kModelObjNameMax + 1] = {};
    strtows(upper.c_str(), wide, kModelObjNameMax + 1);
    const int32_t id = add_new_object_to_namelist(wide, model, 0, model->type);
    if (id >= 0 && (model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART ||
                    model->type == kModelObjGModel))
        model->id = id;
    // The neutral-assembly record of an assembly (registered under type 634) belongs to the
    // neutral-file family and is made once that family exists.
    return 1;
}
