// The all-levels assembly loader over a top Talvex assembly whose components name part files
// that a counting stream factory serves: each file is read once however many components share
// it, a simplified-representation match keeps a model to one component, missing and
// self-containing components become failure records (stopping the load when the options say
// so), accelerators fall back to their generic model, and the session goes on working.
#include <zk/KAssemLoadFailure_i.h>
#include <zk/KModel_i.h>
#include <zk/KTalvexAssembly_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkAssemblyLoader.h>
#include <zk/kkModelRecord.h>

#include "model_file_part.h"

#include <qfx/ND_SimpRep.h>

#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KComponentList.h>
#include <quarnel_unbuilt/KLoadOptions_unbuilt.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

const std::string kLoaderPartFile = std::string(RETRIEVE_CORPUS) + "/seed_features_sections";

// Options as a client sets them; the defaults are those of a new options object.
class LoaderOptions : public KCommon_i, public virtual KLoadOptions_unbuilt {
public:
    bool GetLoadGeneric() override { return load_generic; }
    void SetLoadGeneric(bool value) override { load_generic = value; }
    bool GetApplyAssemFeatures() override { return apply_features; }
    void SetApplyAssemFeatures(bool value) override { apply_features = value; }
    KHandleAssemFeatures GetHandleAssemFeatures() override { return handle; }
    void SetHandleAssemFeatures(KHandleAssemFeatures value) override { handle = value; }
    void SetIgnoreMissingModels(bool value) override { ignore_missing = value; }
    bool GetIgnoreMissingModels() override { return ignore_missing; }
    void SetKeepFailedAssembly(bool value) override { keep_failed = value; }
    bool GetKeepFailedAssembly() override { return keep_failed; }

    bool load_generic = false;
    bool apply_features = true;
    KHandleAssemFeatures handle = KFAILED_ASSEM_FEATURE_FAIL;
    bool ignore_missing = true;
    bool keep_failed = false;
};

// Serves the names it knows from one stored part, counting every open by name and kind.
class CountingFactory : public KCCommon_i, public virtual KCStreamFactory {
public:
    explicit CountingFactory(KSession_i* session) : session_(session) {}
    xrchandle<KCStream> OpenStream(const char* name, int kind, int version) override {
        ++opens[name];
        kinds.push_back(kind);
        EXPECT_EQ(version, -1);
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (paths.count(upper) != 0)
            return session_->OpenFileStream(paths[upper].c_str());
        if (known.count(upper) == 0)
            return xrchandle<KCStream>();
        return session_->OpenFileStream(kLoaderPartFile.c_str());
    }
    xrchandle<KCStream> CreateStream(const char*, int) override { return nullptr; }

    std::map<std::string, int> opens;
    std::vector<int> kinds;
    // The names served, in upper case (the factory finds them whatever their case).
    std::map<std::string, bool> known;
    // Names served from files of their own, in upper case.
    std::map<std::string, std::string> paths;

private:
    KSession_i* session_;
};

class AssemblyLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
    void SetUp() override {
        session_ = new KWSession_i();
        factory_ = new CountingFactory(session_.GetPtr());
        options_ = new LoaderOptions();
        failures_ = KAssemLoadFailureList::create();
    }
    void TearDown() override {
        EraseAll();
        top_ = nullptr;
        factory_ = nullptr;
        session_ = nullptr;
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
    }

    // Erases every model of the session, assemblies first.
    static void EraseAll() {
        std::vector<xrchandle<KModel>> models;
        for (kkModelTable* table :
             {&kkGetModelRegistry()->assemblies, &kkGetModelRegistry()->parts})
            for (const auto& [name, entry] : table->entries)
                if (!entry->model.IsNull())
                    models.push_back(entry->model);
        for (const xrchandle<KModel>& model : models)
            kkModelImplOf(model.GetPtr())->Erase();
    }
    // A top assembly registered in the session, with the simplified representation given.
    KWTalvexAssembly_i* MakeTop(xrchandle<xobject> rep = nullptr) {
        sld_part* part = kkCreateModelRecord(1, "top");
        auto* top = new KWTalvexAssembly_i(part, 1.0, false, rep, nullptr);
        top_ = top;
        return top;
    }
    KTalvexComponent_i* Add(KWTalvexAssembly_i* owner, int id, const char* model,
                            KModelType type = KMODEL_TYPE_PART, const char* accelerator = "") {
        auto* component = new KTalvexComponent_i(owner, id, model, type, accelerator);
        owner->AppendComponent(xrchandle<KComponent>(component));
        return component;
    }
    bool Load() {
        kkAssemblyLoader loader(options_, failures_);
        loader.SetTopAssembly(
            xrchandle<KWTalvexAssembly>(KWTalvexAssembly::softcast(top_.GetPtr())));
        return loader.LoadAllLevels(factory_);
    }
    std::vector<int> Statuses() {
        std::vector<int> statuses;
        for (int i = 0; i < failures_->GetCount(); ++i)
            statuses.push_back(failures_->Get(i)->GetStatus());
        return statuses;
    }

    xrchandle<KWSession_i> session_;
    xrchandle<CountingFactory> factory_;
    xrchandle<LoaderOptions> options_;
    xrchandle<KAssemLoadFailureList> failures_;
    xrchandle<KModel> top_;
};

TEST_F(AssemblyLoader, HundredsOfComponentsReadEachSharedFileOnce) {
    KWTalvexAssembly_i* top = MakeTop();
    constexpr int kFiles = 30;
    constexpr int kComponents = 300;
    for (int f = 0; f < kFiles; ++f)
        factory_->known["P" + std::to_string(f)] = true;
    std::vector<KTalvexComponent_i*> components;
    for (int c = 0; c < kComponents; ++c)
        components.push_back(
            Add(top, 100 + c, ("p" + std::to_string(c % kFiles) + ".prt").c_str()));

    EXPECT_TRUE(Load());
    EXPECT_EQ(failures_->GetCount(), 0);
    ASSERT_EQ(factory_->opens.size(), static_cast<size_t>(kFiles));
    for (const auto& [name, count] : factory_->opens)
        EXPECT_EQ(count, 1) << name << " read more than once";
    for (int kind : factory_->kinds)
        EXPECT_EQ(kind, KK_STREAM_PART);
    // Components of one file share one model object; files make distinct models.
    for (int c = 0; c < kComponents; ++c) {
        ASSERT_FALSE(components[c]->GetModel().IsNull()) << c;
        EXPECT_EQ(components[c]->GetModel().GetPtr(), components[c % kFiles]->GetModel().GetPtr());
    }
    EXPECT_NE(components[0]->GetModel().GetPtr(), components[1]->GetModel().GetPtr());
    EXPECT_EQ(session_->FindModel("P7", KMODEL_TYPE_PART).GetPtr(),
              components[7]->GetModel().GetPtr());
}

TEST_F(AssemblyLoader, AnAssemblyWithoutComponentsLoads) {
    MakeTop();
    EXPECT_TRUE(Load());
    EXPECT_EQ(failures_->GetCount(), 0);
    EXPECT_TRUE(factory_->opens.empty());
}

TEST_F(AssemblyLoader, AMissingComponentIsRecordedAndTheLoadGoesOn) {
    KWTalvexAssembly_i* top = MakeTop();
    factory_->known["BOLT"] = true;
    Add(top, 11, "bolt");
    KTalvexComponent_i* missing = Add(top, 12, "nowhere");
    KTalvexComponent_i* after = Add(top, 13, "bolt");

    EXPECT_TRUE(Load());
    ASSERT_EQ(Statuses(), std::vector<int>{0});
    xrchandle<KAssemLoadFailure> failure = failures_->Get(0);
    EXPECT_STREQ(failure->AsString().c_str(),
                 "AssemLoadFailure - START: top 12 STATUS: Model failed to load");
    EXPECT_TRUE(failure->GetEnd().IsNull());
    EXPECT_TRUE(failure->GetTopAssembly().IsNull()) << "a failed top is not kept by default";
    EXPECT_TRUE(missing->GetModel().IsNull());
    EXPECT_FALSE(after->GetModel().IsNull());
    EXPECT_TRUE(session_->FindModel("nowhere", KMODEL_TYPE_PART).IsNull());
}

TEST_F(AssemblyLoader, WithoutIgnoringMissingModelsTheFirstOneStopsTheLoad) {
    KWTalvexAssembly_i* top = MakeTop();
    factory_->known["BOLT"] = true;
    options_->ignore_missing = false;
    options_->keep_failed = true;
    Add(top, 11, "bolt");
    Add(top, 12, "nowhere");
    KTalvexComponent_i* never = Add(top, 13, "nowhere_either");

    EXPECT_FALSE(Load());
    ASSERT_EQ(Statuses(), std::vector<int>{0});
    // The failure names the kept top assembly.
    EXPECT_EQ(static_cast<xobject*>(failures_->Get(0)->GetTopAssembly().GetPtr()),
              static_cast<xobject*>(top_.GetPtr()));
    EXPECT_TRUE(never->GetModel().IsNull());
    EXPECT_EQ(factory_->opens.count("nowhere_either"), 0u);
    // The models read before the stop stay in the session.
    EXPECT_FALSE(session_->FindModel("bolt", KMODEL_TYPE_PART).IsNull());
}

TEST_F(AssemblyLoader, AnExcludedComponentIsPassedOver) {
    KWTalvexAssembly_i* top = MakeTop();
    factory_->known["BOLT"] = true;
    KTalvexComponent_i* excluded = Add(top, 11, "bolt");
    excluded->SetSimplifiedRepresentation(KSIMPLIFIED_REPRESENTATION_GEOMETRY,
                                          KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE);
    EXPECT_TRUE(Load());
    EXPECT_TRUE(excluded->GetModel().IsNull());
    EXPECT_TRUE(factory_->opens.empty());
}

// A component of the top assembly has the path of its id alone. An item matches a component
// path that is at least as long and agrees with it from element 1 to the item's end (element 0
// stands for the top assembly and is not compared): an item of one element matches every such
// component, an item of two elements none of them.
xrchandle<ND_SimpRep_J03> rep_of(std::initializer_list<std::initializer_list<int>> items) {
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    for (const auto& ids : items) {
        xrchandle<xintsequence> item(xintsequence::create());
        for (int id : ids)
            item->Append(id);
        rep->AppendItem(item);
    }
    return rep;
}

TEST_F(AssemblyLoader, ARepresentationMatchKeepsEachModelToOneComponent) {
    xrchandle<ND_SimpRep_J03> rep = rep_of({{999, 21}, {7}});
    KWTalvexAssembly_i* top = MakeTop(xrchandle<xobject>(rep.GetPtr()));
    factory_->known["BOLT"] = true;
    KTalvexComponent_i* first = Add(top, 21, "bolt");
    KTalvexComponent_i* second = Add(top, 22, "bolt");

    EXPECT_TRUE(Load());
    EXPECT_EQ(failures_->GetCount(), 0);
    // The one-element item marks the bolt read first: the second bolt may not share it and
    // reads a model of its own.
    EXPECT_EQ(factory_->opens["bolt"], 2);
    ASSERT_FALSE(first->GetModel().IsNull());
    ASSERT_FALSE(second->GetModel().IsNull());
    EXPECT_NE(first->GetModel().GetPtr(), second->GetModel().GetPtr());
}

TEST_F(AssemblyLoader, AnItemLongerThanTheComponentPathMarksNothing) {
    xrchandle<ND_SimpRep_J03> rep = rep_of({{999, 21}, {0, 22}});
    KWTalvexAssembly_i* top = MakeTop(xrchandle<xobject>(rep.GetPtr()));
    factory_->known["BOLT"] = true;
    KTalvexComponent_i* first = Add(top, 21, "bolt");
    KTalvexComponent_i* second = Add(top, 22, "bolt");
    EXPECT_TRUE(Load());
    EXPECT_EQ(factory_->opens["bolt"], 1);
    EXPECT_EQ(first->GetModel().GetPtr(), second->GetModel().GetPtr());
}

TEST_F(AssemblyLoader, AnArrayOfRepresentationsMarksThroughAnyOfThem) {
    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    reps->Append(rep_of({})); // no items: marks nothing
    reps->Append(rep_of({{0, 5}}));
    reps->Append(rep_of({{0}}));
    KWTalvexAssembly_i* top = MakeTop(xrchandle<xobject>(reps.GetPtr()));
    factory_->known["NUT"] = true;
    Add(top, 30, "nut");
    Add(top, 31, "nut");
    Add(top, 32, "nut");
    EXPECT_TRUE(Load());
    // Every model read is marked by the third representation: nothing is shared.
    EXPECT_EQ(factory_->opens["nut"], 3);
}

TEST_F(AssemblyLoader, AnEmptyArrayMarksNothing) {
    xrchandle<ND_SimpRepArray_L01> reps(new ND_SimpRepArray_L01());
    KWTalvexAssembly_i* top = MakeTop(xrchandle<xobject>(reps.GetPtr()));
    factory_->known["NUT"] = true;
    Add(top, 30, "nut");
    Add(top, 31, "nut");
    EXPECT_TRUE(Load());
    EXPECT_EQ(factory_->opens["nut"], 1);
}

TEST_F(AssemblyLoader, AnAcceleratorFallsBackToItsGenericWhenAllowed) {
    KWTalvexAssembly_i* top = MakeTop();
    factory_->known["BOLT"] = true;
    options_->load_generic = true;
    KTalvexComponent_i* component = Add(top, 41, "bolt", KMODEL_TYPE_PART, "bolt_fast.xpr");
    EXPECT_TRUE(Load());
    EXPECT_EQ(Statuses(), std::vector<int>{1});
    EXPECT_FALSE(component->GetModel().IsNull());
    EXPECT_FALSE(component->IsAcceleratorLoaded());
    EXPECT_EQ(factory_->kinds, (std::vector<int>{KK_STREAM_PART_ACCELERATOR, KK_STREAM_PART}));
}

TEST_F(AssemblyLoader, AnAcceleratorWithoutFallbackLeavesTwoFailures) {
    struct Row {
        bool generic;
        std::vector<int> statuses;
    };
    for (const Row& row : {Row{false, {1, 0}}, Row{true, {1, 2}}}) {
        failures_ = KAssemLoadFailureList::create();
        KWTalvexAssembly_i* top = MakeTop();
        options_->load_generic = row.generic;
        KTalvexComponent_i* component = Add(top, 42, "gone", KMODEL_TYPE_PART, "gone_fast");
        EXPECT_TRUE(Load());
        EXPECT_EQ(Statuses(), row.statuses) << "generic " << row.generic;
        EXPECT_TRUE(component->GetModel().IsNull());
        EraseAll();
    }
}

TEST_F(AssemblyLoader, AnAssemblyThatContainsItselfFailsInsteadOfLoopingForEver) {
    KWTalvexAssembly_i* top = MakeTop();
    options_->ignore_missing = false;
    KTalvexComponent_i* self = Add(top, 51, "top.asm", KMODEL_TYPE_ASSEMBLY);
    EXPECT_FALSE(Load());
    EXPECT_EQ(Statuses(), std::vector<int>{0});
    EXPECT_TRUE(self->GetModel().IsNull());
    EXPECT_TRUE(factory_->opens.empty());
    // Nothing half-read is in the session: only the top assembly itself.
    EXPECT_EQ(session_->FindModel("TOP", KMODEL_TYPE_ASSEMBLY).GetPtr(), top_.GetPtr());
    xrchandle<KModel> probe = session_->CreateModel("probe");
    EXPECT_EQ(session_->FindModel("probe", KMODEL_TYPE_PART).GetPtr(), probe.GetPtr());
    session_->EraseModel("probe", KMODEL_TYPE_PART);
}

TEST_F(AssemblyLoader, ANodeIsOnlyForAWritableTalvexAssembly) {
    kkAssemblyLoader loader(options_, failures_);
    xrchandle<KModel> part = session_->CreateModel("plain");
    EXPECT_EQ(thrown_by([&] { loader.GetNode(part); }), kx_thrown::kernel_error(10023));
    xrchandle<KModel> assembly(session_->CreateAssembly("plain_asm").GetPtr());
    EXPECT_EQ(thrown_by([&] { loader.GetNode(assembly); }), kx_thrown::kernel_error(10023));
    MakeTop();
    kkAssemblyNode* node = loader.GetNode(top_);
    EXPECT_EQ(loader.GetNode(top_), node) << "one node per assembly object";
    session_->EraseModel("plain", KMODEL_TYPE_PART);
    session_->EraseModel("plain_asm", KMODEL_TYPE_ASSEMBLY);
}

// An assembly file whose component features name a stored part twice and a missing part once,
// read through the session and loaded through the session's folder stream factory.
TEST_F(AssemblyLoader, AnAssemblyFileLoadsItsComponentsThroughTheFolderFactory) {
    namespace mf = model_file_example;
    ASSERT_EQ(mf::start_store(), K_OK);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("assembly_loader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    char16_t wide[MODEL_PATH_LEN] = {};
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    ASSERT_EQ(mf::build_part(part, 1, 2), K_OK);
    strtows((folder / "bracket.prt").c_str(), wide, MODEL_PATH_LEN);
    ASSERT_EQ(ugc_store_g_model(part, wide, 0), K_OK);
    set_cur_part(nullptr);
    free_g_model(part);
    sld_part* written = mf::build_assembly({"bracket", "washer", "bracket"});
    ASSERT_NE(written, nullptr);
    strtows((folder / "frame.asm").c_str(), wide, MODEL_PATH_LEN);
    ASSERT_EQ(ugc_store_g_model(written, wide, 0), K_OK);
    set_cur_part(nullptr);
    free_g_model(written);

    // The assembly record as the session reads it, made a Talvex assembly whose components come
    // from its component features.
    xrchandle<KCStream> stream = session_->OpenFileStream((folder / "frame.asm").c_str());
    sld_part* read = session_->kkReadModelFromStream(stream, 1, false, "frame", false);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->type, MODEL_TYPE_ASSEMBLY);
    auto* top = new KWTalvexAssembly_i(read, 1.0, true, nullptr, nullptr);
    top_ = top;
    xrchandle<KComponentList> components = top->GetComponentList();
    ASSERT_EQ(components->GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(components->Get(i)->GetType(), KMODEL_TYPE_PART);
    EXPECT_STREQ(components->Get(1)->GetName().c_str(), "washer");

    kkAssemblyLoader loader(options_, failures_);
    loader.SetTopAssembly(xrchandle<KWTalvexAssembly>(top));
    EXPECT_TRUE(loader.LoadAllLevels(session_->GetStreamFactory(folder.c_str())));
    ASSERT_EQ(Statuses(), std::vector<int>{0});
    const int washer = components->Get(1)->GetId();
    EXPECT_EQ(std::string(failures_->Get(0)->AsString().c_str()),
              "AssemLoadFailure - START: top " + std::to_string(washer) +
                  " STATUS: Model failed to load");
    xrchandle<KModel> bracket = components->Get(0)->GetModel();
    ASSERT_FALSE(bracket.IsNull());
    EXPECT_EQ(components->Get(2)->GetModel().GetPtr(), bracket.GetPtr());
    EXPECT_TRUE(components->Get(1)->GetModel().IsNull());
    EXPECT_EQ(session_->FindModel("bracket", KMODEL_TYPE_PART).GetPtr(), bracket.GetPtr());
    std::filesystem::remove_all(folder);
}

// Stores an assembly whose component features place the models named (parts unless named in
// `assemblies`) and answers its path.
std::string store_assembly(const std::filesystem::path& folder, const char* leaf,
                           const std::vector<const char*>& names,
                           const std::vector<const char*>& assemblies = {}) {
    sld_part* written = model_file_example::build_assembly(names);
    EXPECT_NE(written, nullptr);
    for (td_feature_record* f = written->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        auto* data = static_cast<comp_data*>(f->dat_ptr);
        char name[64] = {};
        wstostr(data->model_ptr->name, name, sizeof name);
        for (const char* assembly : assemblies)
            if (std::string(name) == assembly)
                data->model_ptr->type = MODEL_TYPE_ASSEMBLY;
    }
    const std::string path = (folder / leaf).string();
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(path.c_str(), wide, MODEL_PATH_LEN);
    EXPECT_EQ(ugc_store_g_model(written, wide, 0), K_OK);
    set_cur_part(nullptr);
    free_g_model(written);
    return path;
}

class AssemblyLoaderFiles : public AssemblyLoader {
protected:
    void SetUp() override {
        AssemblyLoader::SetUp();
        ASSERT_EQ(model_file_example::start_store(), K_OK);
        folder_ = std::filesystem::temp_directory_path() /
                  ("assembly_loader_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        AssemblyLoader::TearDown();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

TEST_F(AssemblyLoaderFiles, ASharedSubAssemblyIsReadOnceAndDescendedOnce) {
    factory_->paths["SUB"] = store_assembly(folder_, "sub.asm", {"bolt", "bolt"});
    factory_->known["BOLT"] = true;
    KWTalvexAssembly_i* top = MakeTop();
    KTalvexComponent_i* first = Add(top, 61, "sub", KMODEL_TYPE_ASSEMBLY);
    KTalvexComponent_i* second = Add(top, 62, "sub", KMODEL_TYPE_ASSEMBLY);
    KTalvexComponent_i* bolt = Add(top, 63, "bolt");

    EXPECT_TRUE(Load());
    EXPECT_EQ(failures_->GetCount(), 0);
    EXPECT_EQ(factory_->opens["sub"], 1);
    EXPECT_EQ(factory_->opens["bolt"], 1);
    ASSERT_FALSE(first->GetModel().IsNull());
    EXPECT_EQ(first->GetModel().GetPtr(), second->GetModel().GetPtr());
    KWTalvexAssembly_i* sub = kkTalvexAssemblyImplOf(first->GetModel().GetPtr());
    ASSERT_NE(sub, nullptr);
    // The sub-assembly knows its place under the top: the id of the component it was read for.
    ASSERT_EQ(sub->GetPath()->GetCount(), 1);
    EXPECT_EQ(sub->GetPath()->Get(0), 61);
    xrchandle<KComponentList> inner = sub->GetComponentList();
    ASSERT_EQ(inner->GetCount(), 2);
    EXPECT_EQ(inner->Get(0)->GetModel().GetPtr(), bolt->GetModel().GetPtr());
    EXPECT_EQ(inner->Get(1)->GetModel().GetPtr(), bolt->GetModel().GetPtr());
}

TEST_F(AssemblyLoaderFiles, ASubAssemblyThatContainsItselfFailsOnceAndTheLoadEnds) {
    factory_->paths["LOOP"] = store_assembly(folder_, "loop.asm", {"loop"}, {"loop"});
    KWTalvexAssembly_i* top = MakeTop();
    KTalvexComponent_i* loop = Add(top, 71, "loop", KMODEL_TYPE_ASSEMBLY);
    options_->ignore_missing = false;

    EXPECT_FALSE(Load());
    // The top's component reads loop.asm once; loop's own component, loop again, is refused.
    EXPECT_EQ(factory_->opens["loop"], 1);
    ASSERT_EQ(Statuses(), std::vector<int>{0});
    ASSERT_FALSE(loop->GetModel().IsNull());
    KWTalvexAssembly_i* sub = kkTalvexAssemblyImplOf(loop->GetModel().GetPtr());
    ASSERT_NE(sub, nullptr);
    const int inner = sub->GetComponentList()->Get(0)->GetId();
    EXPECT_EQ(std::string(failures_->Get(0)->AsString().c_str()),
              "AssemLoadFailure - START: top 71 " + std::to_string(inner) +
                  " STATUS: Model failed to load");
    // The session goes on: a model is made, found and erased.
    xrchandle<KModel> probe = session_->CreateModel("probe");
    EXPECT_EQ(session_->FindModel("probe", KMODEL_TYPE_PART).GetPtr(), probe.GetPtr());
    session_->EraseModel("probe", KMODEL_TYPE_PART);
}

// The whole path through the writable session: an assembly file read by name from its folder,
// whose second component names a part file that is not there. Stopping at the first missing
// model, the load answers no assembly, records the one failure, erases the top assembly unless
// asked to keep it, keeps the part it had read, and the session goes on.
TEST_F(AssemblyLoaderFiles, TheSessionsAllLevelsLoadStopsAtAMissingComponentFile) {
    namespace mf = model_file_example;
    char16_t wide[MODEL_PATH_LEN] = {};
    sld_part* part = alloc_part_model();
    set_cur_part(part);
    ASSERT_EQ(mf::build_part(part, 1, 2), K_OK);
    strtows((folder_ / "bracket.prt").c_str(), wide, MODEL_PATH_LEN);
    ASSERT_EQ(ugc_store_g_model(part, wide, 0), K_OK);
    set_cur_part(nullptr);
    free_g_model(part);
    const std::string frame = store_assembly(folder_, "frame.asm", {"bracket", "washer"});

    for (bool keep : {false, true}) {
        xrchandle<KLoadOptions> options = session_->CreateLoadOptions();
        options->SetIgnoreMissingModels(false);
        options->SetKeepFailedAssembly(keep);
        xrchandle<KAssemLoadDiagnostic> diagnostic(new KAssemLoadDiagnostic_i());
        xrchandle<KWTalvexAssembly> top = session_->LoadTalvexAssemblyAllLevels(
            frame.c_str(), false, nullptr, options, diagnostic);
        EXPECT_TRUE(top.IsNull()) << keep;
        xrchandle<KAssemLoadFailureList> failures = diagnostic->GetFailures();
        ASSERT_EQ(failures->GetCount(), 1) << keep;
        EXPECT_EQ(failures->Get(0)->GetStatus(), 0);
        const std::string text = failures->Get(0)->AsString().c_str();
        EXPECT_NE(text.find(" STATUS: Model failed to load"), std::string::npos) << text;
        xrchandle<KModel> kept = session_->FindModel("frame", KMODEL_TYPE_ASSEMBLY);
        if (keep) {
            ASSERT_FALSE(kept.IsNull());
            EXPECT_EQ(static_cast<KModel*>(failures->Get(0)->GetTopAssembly().GetPtr()),
                      kept.GetPtr());
        } else {
            EXPECT_TRUE(kept.IsNull()) << "a failed top assembly is erased";
            EXPECT_TRUE(failures->Get(0)->GetTopAssembly().IsNull());
        }
        // The part read before the stop stays in the session.
        EXPECT_FALSE(session_->FindModel("bracket", KMODEL_TYPE_PART).IsNull());
        EraseAll();
    }
    // The session goes on: a model is made, found and erased.
    xrchandle<KModel> probe = session_->CreateModel("probe");
    EXPECT_EQ(session_->FindModel("probe", KMODEL_TYPE_PART).GetPtr(), probe.GetPtr());
    session_->EraseModel("probe", KMODEL_TYPE_PART);
}

TEST(ComponentModelGraph, CountsRegistrationsAndMarksByModelId) {
    kkComponentModelGraph graph;
    EXPECT_EQ(graph.UseCount(5), 0);
    graph.Register(5);
    graph.Register(-3);
    EXPECT_EQ(graph.UseCount(5), 1);
    graph.Increase(5);
    graph.Increase(5);
    EXPECT_EQ(graph.UseCount(5), 3);
    graph.Decrease(5);
    EXPECT_EQ(graph.UseCount(5), 2);
    EXPECT_EQ(graph.UseCount(-3), 1);
    EXPECT_EQ(thrown_by([&] { graph.Register(5); }), kx_thrown::kernel_error(100));
    EXPECT_EQ(thrown_by([&] { graph.Decrease(-3); }), kx_thrown::kernel_error(100));
    EXPECT_EQ(thrown_by([&] { graph.Decrease(8); }), kx_thrown::kernel_error(100));
    EXPECT_FALSE(graph.IsMarked(5));
    graph.Mark(5);
    graph.Mark(5);
    EXPECT_TRUE(graph.IsMarked(5));
    EXPECT_FALSE(graph.IsMarked(-3));
}

} // namespace
