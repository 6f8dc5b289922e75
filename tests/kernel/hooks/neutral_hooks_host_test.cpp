// A host that keeps colours, names, parameters and layers itself: with its functions bound before
// the kernel's first call, the hooks hand every call to it and the library's own store in the
// model's neutral-part record is never touched.
#include <hooks/hooks.h>
#include <hooks/neutral_defaults.h>

#include <qb/registry.h>
#include <store/part.h>

#include "hook_test_support.h"

namespace {

class host_keeps_model_data : public testing::Environment {
public:
    void SetUp() override {
        bind("get_color_prop_ptr", host_for<3>(&get_color_prop_ptr));
        bind("change_elem_color", host_for<41>(&change_elem_color));
        bind("change_elem_color_placement", host_for<42>(&change_elem_color_placement));
        bind("intf_get_ref_color_values", host_for<43>(&intf_get_ref_color_values));
        bind("set_item_name", host_for<44>(&set_item_name));
        bind("get_obj_usr_param_val", host_for<45>(&get_obj_usr_param_val));
        bind("visit_obj_usr_params", host_for<46>(&visit_obj_usr_params));
        bind("set_object_layer", host_for<47>(&set_object_layer));
        bind("get_model_layer_array_ptr", host_for<48>(&get_model_layer_array_ptr));
        bind("name_layer", host_for<49>(&name_layer));
    }

private:
    static void bind(const char* name, tal_func f) { ASSERT_NE(tal_bind(name, f), 0) << name; }
};

[[maybe_unused]] testing::Environment* const host_env =
    testing::AddGlobalTestEnvironment(new host_keeps_model_data);

std::vector<intptr_t> last_call() {
    return host_seen.calls.empty() ? std::vector<intptr_t>{} : host_seen.calls.back();
}

intptr_t addr(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

} // namespace

TEST(NeutralHooksHost, EveryCallGoesToTheHostWithItsArguments) {
    sld_part model{};
    model.type = MODEL_TYPE_PART;
    host_seen.calls.clear();

    EXPECT_EQ(addr(get_color_prop_ptr(&model)), addr(&answer_cell[3]));
    EXPECT_EQ(last_call(), (std::vector<intptr_t>{addr(&model)}));

    auto* colour = fake<tal_ref_color>(5);
    auto** slot = fake<neut_colors*>(6);
    EXPECT_EQ(change_elem_color(colour, slot, 17, 1), 41);
    EXPECT_EQ(last_call(), (std::vector<intptr_t>{addr(colour), addr(slot), 17, 1}));
    void** owner = fake<void*>(7);
    EXPECT_EQ(change_elem_color_placement(colour, slot, 18, 0, owner), 42);
    EXPECT_EQ(last_call(), (std::vector<intptr_t>{addr(colour), addr(slot), 18, 0, addr(owner)}));

    // All thirteen arguments of the colour-values accessor arrive in order.
    double d[8];
    neut_texture_name* images[3] = {fake<neut_texture_name>(1), fake<neut_texture_name>(2),
                                    fake<neut_texture_name>(3)};
    EXPECT_EQ(intf_get_ref_color_values(fake<neut_colors>(9), 4, &d[0], &d[1], &d[2], &d[3], &d[4],
                                        &d[5], &d[6], &d[7], images[0], images[1], images[2]),
              43);
    std::vector<intptr_t> want = {addr(fake<neut_colors>(9)), 4};
    for (double& x : d)
        want.push_back(addr(&x));
    for (auto* image : images)
        want.push_back(addr(image));
    EXPECT_EQ(last_call(), want);

    EXPECT_EQ(set_item_name(&model, 3, 66, u"NAME"), 44);
    EXPECT_EQ(get_obj_usr_param_val(&model, -1, 2, u"P", nullptr), 45);
    EXPECT_EQ(visit_obj_usr_params(&model, -1, MODEL_TYPE_PART, nullptr, nullptr, nullptr, nullptr),
              46);
    EXPECT_EQ(set_object_layer(&model, 70, 1, 8), 47);
    EXPECT_EQ(last_call(), (std::vector<intptr_t>{addr(&model), 70, 1, 8}));
    EXPECT_EQ(get_model_layer_array_ptr(&model, nullptr), 48);
    EXPECT_EQ(name_layer(fake<intf_layer>(4), nullptr), 49);
    EXPECT_EQ(host_seen.calls.size(), 10u);

    // The library's store was never asked: the model has no neutral-part record.
    EXPECT_EQ(model.neut_part, nullptr);
}
