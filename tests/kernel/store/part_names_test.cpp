// The names of models in the session's name lists: a new model's name gives it its id, a part
// answers its own name, and names are removed by name or as the current model's own.
#include <store/feat_list.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kPartList = 2;
constexpr int32_t kAsmList = 4;

struct PartNames : ::testing::Test {
    sld_part part{};
    sld_part assembly{};

    void SetUp() override {
        bind_name_list_funcs();
        part.type = MODEL_TYPE_PART;
        part.id = -1;
        assembly.type = MODEL_TYPE_ASSEMBLY;
        assembly.id = -1;
    }
    void TearDown() override {
        set_cur_part_and_solid(nullptr, nullptr);
        qb_test::stderr_of([] {
            for (int32_t list : {kPartList, kAsmList})
                for (int32_t index = 0; index < name_list_count(list); ++index)
                    if (get_name_list_item(list, index)->name[0] != 0)
                        remove_name_list_static(list, index, 0);
        });
    }
};

TEST_F(PartNames, ANewNameGivesTheModelItsItemId) {
    EXPECT_EQ(register_new_model_name(u"Bracket", &part, MODEL_TYPE_PART), 1);
    const int32_t id = get_name_list_id(kPartList, u"bracket");
    ASSERT_GE(id, 0);
    EXPECT_EQ(part.id, id);
    EXPECT_EQ(std::u16string(get_part_name_str(&part)),
              std::u16string(get_name_list_item_name(kPartList, id)));
    EXPECT_NE(std::u16string(get_part_name_str(&part)), u"");
    EXPECT_EQ(get_name_list_item_model(kPartList, id), &part);
}

TEST_F(PartNames, PartsWithoutListOrItem) {
    // No item for the id: the empty text; a model type without a list: none.
    EXPECT_EQ(std::u16string(get_part_name_str(&part)), u"");
    sld_part third{};
    third.type = MODEL_TYPE_GMODEL;
    third.id = 4;
    EXPECT_EQ(get_part_name_str(&third), nullptr);
    EXPECT_EQ(get_part_name_str(nullptr), nullptr);
    // A name that cannot be added leaves the model's id alone.
    int added = -1;
    qb_test::stderr_of(
        [&] { added = register_new_model_name(u"Gear", &third, MODEL_TYPE_GMODEL); });
    EXPECT_EQ(added, 0);
    EXPECT_EQ(third.id, 4);
}

TEST_F(PartNames, NamesAreRemovedByNameOrAsTheCurrentModelsOwn) {
    ASSERT_EQ(register_new_model_name(u"Bracket", &part, MODEL_TYPE_PART), 1);
    ASSERT_EQ(register_new_model_name(u"Plate", nullptr, MODEL_TYPE_PART), 1);
    EXPECT_EQ(remove_model_name(MODEL_TYPE_PART, u"plate"), K_OK);
    EXPECT_EQ(get_name_list_id(kPartList, u"plate"), -1);
    EXPECT_EQ(remove_model_name(MODEL_TYPE_PART, u"plate"), K_NOT_FOUND);

    // Without a name: the current part's own.
    set_cur_part(&part);
    EXPECT_EQ(remove_model_name(MODEL_TYPE_PART, nullptr), K_OK);
    EXPECT_EQ(get_name_list_id(kPartList, u"bracket"), -1);
    EXPECT_EQ(remove_model_name(MODEL_TYPE_PART, nullptr), K_NOT_FOUND);

    // An assembly's own name is the current solid part's.
    ASSERT_EQ(register_new_model_name(u"Frame", &assembly, MODEL_TYPE_ASSEMBLY), 1);
    set_cur_part_and_solid(&part, &assembly);
    EXPECT_EQ(remove_model_name(MODEL_TYPE_ASSEMBLY, nullptr), K_OK);
    EXPECT_EQ(get_name_list_id(kAsmList, u"frame"), -1);
}

} // namespace
