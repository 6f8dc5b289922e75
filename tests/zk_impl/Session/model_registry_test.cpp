// The session's model registry on its own: entries by name and kind, the models they hold, the
// components that use them (each holding a reference on the model), renaming and unregistering.
#include <zk/kkModelRecord.h>
#include <zk/kkModelRegistry.h>

#include <neutral/neut_assem.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <xml/pobj.h>

#include <qb/kimpl.h>
#include <qb_test/kx_thrown.h>
#include <quarnel_unbuilt/KModel_unbuilt.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

class NamedModel : public KCommon_i, public virtual KModel_unbuilt {
public:
    NamedModel(const char* name, KModelType type, int32_t id) : name_(name), type_(type), id_(id) {}
    xstring GetName() override { return xstring(name_); }
    KModelType GetType() override { return type_; }
    int32_t GetId() override { return id_; }

private:
    std::string name_;
    KModelType type_;
    int32_t id_;
};

class RecordingUser : public kkModelUser {
public:
    void kkModelEntryChanged(kkModelEntry* entry) override { changed.push_back(entry); }
    void kkModelEntryRenamed(kkModelEntry* entry) override { renamed.push_back(entry->name); }
    std::vector<kkModelEntry*> changed;
    std::vector<std::string> renamed;
};

class ModelRegistry : public ::testing::Test {
protected:
    void SetUp() override { kkBindModelRegistry(&registry_); }
    void TearDown() override { kkBindModelRegistry(nullptr); }
    kkModelRegistry registry_;
};

TEST(ModelKinds, InterfaceKindsAndKernelTypesMapBothWays) {
    EXPECT_EQ(kkKernelModelType(KMODEL_TYPE_ASSEMBLY), 1);
    EXPECT_EQ(kkKernelModelType(KMODEL_TYPE_PART), 2);
    EXPECT_EQ(kkKernelModelType(KMODEL_TYPE_OTHER), -1);
    EXPECT_EQ(kkKernelModelType(7), -1);
    EXPECT_EQ(kkInterfaceModelKind(1), KMODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(kkInterfaceModelKind(2), KMODEL_TYPE_PART);
    EXPECT_EQ(kkInterfaceModelKind(629), KMODEL_TYPE_OTHER);
}

TEST_F(ModelRegistry, AModelIsListedUnderItsNameInTheTableOfItsKind) {
    xrchandle<KModel> part(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    xrchandle<KModel> assembly(new NamedModel("BOX", KMODEL_TYPE_ASSEMBLY, 4));
    kkModelEntry* part_entry = kkRegisterModel(part);
    kkModelEntry* assembly_entry = kkRegisterModel(assembly);
    ASSERT_NE(part_entry, nullptr);
    ASSERT_NE(assembly_entry, nullptr);
    EXPECT_NE(part_entry, assembly_entry);
    EXPECT_EQ(part_entry->kind, KMODEL_TYPE_PART);
    EXPECT_EQ(assembly_entry->kind, KMODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(part_entry->model.GetPtr(), part.GetPtr());
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_PART), part_entry);
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_ASSEMBLY), assembly_entry);
    // Every kind but the part's is looked up among the assemblies.
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_OTHER), assembly_entry);
    EXPECT_EQ(kkFindModelEntry("box", KMODEL_TYPE_PART), nullptr);
    EXPECT_TRUE(part_entry->Matches("BOX", KMODEL_TYPE_PART));
    EXPECT_FALSE(part_entry->Matches("BOX", KMODEL_TYPE_ASSEMBLY));
    // The entry's handle is a reference of its own.
    EXPECT_EQ(part->refCount(), 2);
}

TEST_F(ModelRegistry, TheTablesAreOrderedByteByByte) {
    for (const char* name : {"b", "B", "a_1", "A", "\xc3\xa9"})
        kkFindOrCreateModelEntry(name, KMODEL_TYPE_PART);
    std::vector<std::string> names;
    for (const auto& [name, entry] : registry_.parts.entries)
        names.push_back(entry->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "a_1", "b", "\xc3\xa9"}));
}

TEST_F(ModelRegistry, UsersHoldAReferenceOnTheModelAndMoveItToAReplacement) {
    xrchandle<KModel> first(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    kkModelEntry* entry = kkRegisterModel(first);
    RecordingUser a, b;
    kkEntryAddUser(entry, &a);
    kkEntryAddUser(entry, &b);
    kkEntryAddUser(entry, &a);
    EXPECT_EQ(kkEntryUserCount(entry), 2);
    EXPECT_EQ(first->refCount(), 4); // this handle, the entry, two users

    // The same model again (same type and id) changes nothing and tells nobody.
    xrchandle<KModel> same(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    kkEntrySetModel(entry, same);
    EXPECT_EQ(entry->model.GetPtr(), first.GetPtr());
    EXPECT_TRUE(a.changed.empty());

    xrchandle<KModel> second(new NamedModel("BOX", KMODEL_TYPE_PART, 9));
    kkEntrySetModel(entry, second);
    EXPECT_EQ(entry->model.GetPtr(), second.GetPtr());
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 4);
    EXPECT_EQ(a.changed, std::vector<kkModelEntry*>{entry});
    EXPECT_EQ(b.changed, std::vector<kkModelEntry*>{entry});

    kkEntryRemoveUser(entry, &a);
    kkEntryRemoveUser(entry, &a);
    EXPECT_EQ(kkEntryUserCount(entry), 1);
    EXPECT_EQ(second->refCount(), 3);
}

TEST_F(ModelRegistry, AModelUsedByComponentsCannotBeUnregistered) {
    xrchandle<KModel> model(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    kkModelEntry* entry = kkRegisterModel(model);
    RecordingUser user;
    kkEntryAddUser(entry, &user);
    EXPECT_EQ(thrown_by([&] { kkUnregisterModel(entry); }), kx_thrown::kernel_error(10023));
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_PART), entry);
    EXPECT_EQ(entry->model.GetPtr(), model.GetPtr());

    kkEntryRemoveUser(entry, &user);
    kkUnregisterModel(entry);
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_PART), nullptr);
    EXPECT_EQ(model->refCount(), 1);
}

TEST_F(ModelRegistry, AnEntryStaysWhileItHasAModelOrUsers) {
    kkModelEntry* entry = kkFindOrCreateModelEntry("GEAR", KMODEL_TYPE_PART);
    RecordingUser user;
    kkEntryAddUser(entry, &user);
    EXPECT_EQ(kkRemoveModelName("GEAR", KMODEL_TYPE_PART), 0);
    EXPECT_EQ(kkFindOrCreateModelEntry("GEAR", KMODEL_TYPE_PART), entry);
    kkEntryRemoveUser(entry, &user);
    EXPECT_EQ(kkRemoveModelName("GEAR", KMODEL_TYPE_PART), 1);
    EXPECT_EQ(kkFindModelEntry("GEAR", KMODEL_TYPE_PART), nullptr);
    EXPECT_EQ(kkRemoveModelName("GEAR", KMODEL_TYPE_PART), 0);
}

TEST_F(ModelRegistry, RenamingMovesTheEntryAndTellsItsUsers) {
    xrchandle<KModel> model(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    xrchandle<KModel> other(new NamedModel("LID", KMODEL_TYPE_PART, 4));
    kkModelEntry* entry = kkRegisterModel(model);
    kkRegisterModel(other);
    RecordingUser user;
    kkEntryAddUser(entry, &user);

    EXPECT_EQ(thrown_by([&] { kkRenameModel(entry, "LID"); }), kx_thrown::kernel_error(10049));
    EXPECT_EQ(entry->name, "BOX");
    EXPECT_TRUE(user.renamed.empty());

    kkRenameModel(entry, "CASE");
    EXPECT_EQ(entry->name, "CASE");
    EXPECT_EQ(kkFindModelEntry("CASE", KMODEL_TYPE_PART), entry);
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_PART), nullptr);
    EXPECT_EQ(user.renamed, std::vector<std::string>{"CASE"});
    kkEntryRemoveUser(entry, &user);
}

TEST(ModelRegistryUnbound, WithoutTablesNothingIsFoundOrMade) {
    kkBindModelRegistry(nullptr);
    EXPECT_EQ(kkFindOrCreateModelEntry("BOX", KMODEL_TYPE_PART), nullptr);
    EXPECT_EQ(kkFindModelEntry("BOX", KMODEL_TYPE_PART), nullptr);
    xrchandle<KModel> model(new NamedModel("BOX", KMODEL_TYPE_PART, 3));
    EXPECT_EQ(kkRegisterModel(model), nullptr);
    EXPECT_EQ(model->refCount(), 1);
}

} // namespace

// Model records of the session: an assembly's neutral-assembly record is registered under its
// name with type 634 while the record lives, and goes with it.

TEST(ModelRecords, AnAssemblysNeutralRecordLivesAndGoesWithIt) {
    bind_name_list_funcs();
    const int32_t shadow = name_list_of_model_type(NEUT_ASSEM_TYPE);
    sld_part* assembly = kkCreateModelRecord(MODEL_TYPE_ASSEMBLY, "frame_asm");
    ASSERT_NE(assembly, nullptr);
    const int32_t id = get_name_list_id(shadow, u"FRAME_ASM");
    ASSERT_GE(id, 0);
    EXPECT_EQ(reinterpret_cast<void*>(get_name_list_item_model(shadow, id)), assembly->neut_assem);
    sld_part* part = kkCreateModelRecord(MODEL_TYPE_PART, "frame_prt");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->neut_assem, nullptr);
    set_cur_part_and_solid(nullptr, nullptr);
    kkFreeModelRecord(assembly);
    kkFreeModelRecord(part);
    EXPECT_LT(get_name_list_id(shadow, u"FRAME_ASM"), 0);
    EXPECT_LT(get_name_list_id(name_list_of_model_type(MODEL_TYPE_ASSEMBLY), u"FRAME_ASM"), 0);
    kkFreeModelRecord(nullptr);
}
