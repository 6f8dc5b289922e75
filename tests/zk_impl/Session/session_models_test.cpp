// The session's model operations: creating, finding, erasing and reading models and
// assemblies through the session, with the bad inputs each meets: missing, foreign and damaged
// files, unusable names and models still in use. After each refusal the session goes on
// working and nothing half-made is left in its registry or the kernel's name lists.
#include <zk/KModel_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkEnvironment.h>

#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <qb/kfactories.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KAssemEraseFailure.h>
#include <quarnel/KAssemLoadDiagnostic.h>
#include <quarnel/KAssembly.h>
#include <quarnel/KComponent.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

const std::string kPartFile = std::string(RETRIEVE_CORPUS) + "/seed_features_sections";
const std::string kAssemblyFile = std::string(RETRIEVE_CORPUS) + "/seed_assembly";
const std::string kDamagedFile = std::string(RETRIEVE_CORPUS) + "/seed_truncated";

int32_t feature_count(sld_part* part) {
    int32_t n = 0;
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        ++n;
    return n;
}

std::string name_of(const xrchandle<KModel>& model) {
    return std::string(model->GetName().c_str());
}

class SessionModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
    void SetUp() override {
        session_ = new KWSession_i();
        items_before_ = name_list_item_total();
        folder_ = std::filesystem::temp_directory_path() /
                  ("session_models_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        session_ = nullptr;
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
        std::filesystem::remove_all(folder_);
    }

    xrchandle<KCStream> Open(const std::string& path) {
        return session_->OpenFileStream(path.c_str());
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Nothing was left behind by a refused or empty read: no registry entry, no name list item.
    void ExpectNothingLeft() {
        EXPECT_TRUE(kkGetModelRegistry()->parts.entries.empty());
        EXPECT_TRUE(kkGetModelRegistry()->assemblies.entries.empty());
        EXPECT_EQ(name_list_item_total(), items_before_);
    }
    // The session still makes, finds and erases models.
    void ExpectSessionWorks() {
        xrchandle<KModel> model = session_->CreateModel("probe");
        ASSERT_FALSE(model.IsNull());
        EXPECT_EQ(session_->FindModel("probe", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
        session_->EraseModel("probe", KMODEL_TYPE_PART);
        EXPECT_TRUE(model->IsErased());
    }

    xrchandle<KWSession_i> session_;
    int32_t items_before_ = 0;
    std::filesystem::path folder_;
};

TEST_F(SessionModels, ACreatedPartIsFoundByNameAndIdInItsKindOnly) {
    xrchandle<KModel> model = session_->CreateModel("bracket");
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(name_of(model), "BRACKET");
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_PART);
    EXPECT_GE(model->GetId(), 0);
    EXPECT_FALSE(model->IsErased());
    // New models are made in metres.
    EXPECT_EQ(model->GetLengthUnit(), KLENGTH_UNIT_M);
    KModel_i* impl = kkModelImplOf(model.GetPtr());
    ASSERT_NE(impl, nullptr);
    ASSERT_NE(impl->GetPart(), nullptr);
    EXPECT_EQ(impl->GetPart()->type, MODEL_TYPE_PART);
    EXPECT_EQ(kkGetGeomToolsModel(model.GetPtr()), impl->GetPart());

    // The name is looked up in upper case.
    EXPECT_EQ(session_->FindModel("bracket", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_EQ(session_->FindModel("BRACKET", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_TRUE(session_->FindModel("bracket", KMODEL_TYPE_ASSEMBLY).IsNull());
    EXPECT_TRUE(session_->FindModel("bracket", KMODEL_TYPE_OTHER).IsNull());
    EXPECT_TRUE(session_->FindModel("nut", KMODEL_TYPE_PART).IsNull());
    EXPECT_EQ(session_->GetModelById(model->GetId(), KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_TRUE(session_->GetModelById(model->GetId(), KMODEL_TYPE_ASSEMBLY).IsNull());
    EXPECT_TRUE(session_->GetModelById(4711, KMODEL_TYPE_PART).IsNull());
}

TEST_F(SessionModels, ACreatedAssemblyIsFoundInTheAssemblyTableByEveryOtherKind) {
    xrchandle<KAssembly> assembly = session_->CreateAssembly("frame");
    ASSERT_FALSE(assembly.IsNull());
    EXPECT_EQ(assembly->GetType(), KMODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(std::string(assembly->GetName().c_str()), "FRAME");
    EXPECT_EQ(kkModelImplOf(assembly.GetPtr())->GetPart()->type, MODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(session_->FindModel("frame", KMODEL_TYPE_ASSEMBLY).GetPtr(),
              static_cast<KModel*>(assembly.GetPtr()));
    EXPECT_EQ(session_->FindModel("frame", KMODEL_TYPE_OTHER).GetPtr(),
              static_cast<KModel*>(assembly.GetPtr()));
    EXPECT_TRUE(session_->FindModel("frame", KMODEL_TYPE_PART).IsNull());
    EXPECT_EQ(session_->GetModelById(assembly->GetId(), KMODEL_TYPE_ASSEMBLY).GetPtr(),
              static_cast<KModel*>(assembly.GetPtr()));
    EXPECT_TRUE(assembly->GetComponentList()->GetCount() == 0);
}

TEST_F(SessionModels, ATakenNameGivesTheNextFreeNumberedName) {
    xrchandle<KModel> first = session_->CreateModel("Bracket.prt");
    xrchandle<KModel> second = session_->CreateModel("bracket");
    xrchandle<KModel> third = session_->CreateModel("BRACKET");
    EXPECT_EQ(name_of(first), "BRACKET");
    EXPECT_EQ(name_of(second), "BRACKET_1");
    EXPECT_EQ(name_of(third), "BRACKET_2");
    // Without a name, a name is invented.
    xrchandle<KModel> unnamed = session_->CreateModel(nullptr);
    EXPECT_EQ(name_of(unnamed).rfind("__QUARNEL__", 0), 0u) << name_of(unnamed);
}

TEST_F(SessionModels, NamesTheListsCannotHoldAreRefusedAndLeaveNothing) {
    const std::string longest(31, 'a'), too_long(32, 'a');
    EXPECT_EQ(thrown_by([&] { session_->CreateModel(too_long.c_str()); }),
              kx_thrown::invalid_arg(1, 15));
    EXPECT_EQ(thrown_by([&] { session_->CreateModel(""); }), kx_thrown::invalid_arg(1, 15));
    EXPECT_EQ(thrown_by([&] { session_->CreateAssembly(too_long.c_str()); }),
              kx_thrown::invalid_arg(1, 15));
    ExpectNothingLeft();
    xrchandle<KModel> model = session_->CreateModel(longest.c_str());
    EXPECT_EQ(name_of(model), std::string(31, 'A'));
    session_->EraseModel(longest.c_str(), KMODEL_TYPE_PART);
    ExpectNothingLeft();
    ExpectSessionWorks();
}

TEST_F(SessionModels, NullArgumentsAreRefusedWithTheirPositions) {
    EXPECT_EQ(thrown_by([&] { session_->FindModel(nullptr, KMODEL_TYPE_PART); }),
              kx_thrown::invalid_arg(1, 1));
    EXPECT_EQ(thrown_by([&] { session_->LoadModel(nullptr, "x"); }), kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { session_->LoadModelEx(nullptr, true, "x"); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { session_->LoadAssembly(nullptr, "x"); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { session_->LoadTalvexModel(nullptr, "x"); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { session_->ReadTalvexModelBanner(nullptr); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { session_->CreateComponent(nullptr, nullptr, 1, 1, 1); }),
              kx_thrown::invalid_arg(1, 15));
    EXPECT_EQ(thrown_by([&] { session_->CreateComponentFromAssembly(nullptr, nullptr, 1, 1, 1); }),
              kx_thrown::invalid_arg(1, 15));
    xrchandle<KCStream> stream = Open(kPartFile);
    EXPECT_EQ(thrown_by([&] { session_->kkLoadTalvexModel(stream, "x", 1); }),
              kx_thrown::invalid_arg(3, 0));
    // Null parts are no models.
    EXPECT_EQ(thrown_by([&] { session_->CreateModelObject(nullptr); }),
              kx_thrown::kernel_error(10023));
    EXPECT_EQ(thrown_by([&] { session_->CreateAssemblyObject(nullptr, 1.0, false); }),
              kx_thrown::kernel_error(10023));
    EXPECT_EQ(thrown_by([&] {
                  session_->CreateTalvexAssemblyObject(nullptr, 1.0, false, nullptr, nullptr);
              }),
              kx_thrown::kernel_error(10023));
    ExpectNothingLeft();
}

TEST_F(SessionModels, AnErasedModelLeavesTheSessionAndRefusesEverythingButIsErased) {
    xrchandle<KModel> model = session_->CreateModel("washer");
    const int32_t id = model->GetId();
    sld_part* part = kkModelImplOf(model.GetPtr())->GetPart();
    set_cur_part(part);
    EXPECT_TRUE(session_->CanEraseModel("washer", KMODEL_TYPE_PART));
    session_->EraseModel("washer", KMODEL_TYPE_PART);
    EXPECT_TRUE(model->IsErased());
    EXPECT_EQ(get_cur_part(), nullptr);
    EXPECT_EQ(kkModelImplOf(model.GetPtr())->GetPart(), nullptr);
    EXPECT_TRUE(session_->FindModel("washer", KMODEL_TYPE_PART).IsNull());
    EXPECT_TRUE(session_->GetModelById(id, KMODEL_TYPE_PART).IsNull());
    EXPECT_EQ(thrown_by([&] { model->GetName(); }), kx_thrown::kernel_error(10060));
    EXPECT_EQ(thrown_by([&] { model->GetId(); }), kx_thrown::kernel_error(10060));
    EXPECT_EQ(thrown_by([&] { model->GetType(); }), kx_thrown::kernel_error(10060));
    EXPECT_EQ(thrown_by([&] { model->SetName("nut"); }), kx_thrown::kernel_error(10060));
    ExpectNothingLeft();
    // The name is free again.
    EXPECT_EQ(name_of(session_->CreateModel("washer")), "WASHER");
}

TEST_F(SessionModels, ANameThatIsNotLoadedCanBeErasedAndErasingItDoesNothing) {
    xrchandle<KModel> model = session_->CreateModel("pin");
    EXPECT_TRUE(session_->CanEraseModel("bolt", KMODEL_TYPE_PART));
    session_->EraseModel("bolt", KMODEL_TYPE_PART);
    // A part is not erased as an assembly of the same name.
    session_->EraseModel("pin", KMODEL_TYPE_ASSEMBLY);
    EXPECT_FALSE(model->IsErased());
}

TEST_F(SessionModels, AModelInUseByAComponentIsNotErased) {
    xrchandle<KModel> model = session_->CreateModel("shaft");
    xrchandle<KMatrix3D> placement =
        KCreateMatrix3D(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1);
    xrchandle<KComponent> component = session_->CreateComponent(model, placement, 7.8, 1, 0.001);
    ASSERT_FALSE(component.IsNull());
    EXPECT_EQ(component->GetModel().GetPtr(), model.GetPtr());
    EXPECT_EQ(component->GetType(), KMODEL_TYPE_PART);
    EXPECT_TRUE(component->GetAssembly().IsNull());
    EXPECT_EQ(component->GetDensity(), 7.8);
    EXPECT_EQ(component->GetLengthUnits(), 0.001);
    xrchandle<KMatrix3D> back = component->GetTransform();
    EXPECT_EQ(back->Get(0, 1), 1.0);
    EXPECT_EQ(back->Get(1, 0), -1.0);
    EXPECT_EQ(back->Get(3, 2), 30.0);
    EXPECT_EQ(back->Get(3, 3), 1.0);

    EXPECT_FALSE(session_->CanEraseModel("shaft", KMODEL_TYPE_PART));
    EXPECT_EQ(thrown_by([&] { session_->EraseModel("shaft", KMODEL_TYPE_PART); }),
              kx_thrown::kernel_error(10056));
    EXPECT_FALSE(model->IsErased());
    EXPECT_EQ(session_->FindModel("shaft", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());

    component = nullptr;
    EXPECT_TRUE(session_->CanEraseModel("shaft", KMODEL_TYPE_PART));
    session_->EraseModel("shaft", KMODEL_TYPE_PART);
    EXPECT_TRUE(model->IsErased());
    ExpectNothingLeft();
}

TEST_F(SessionModels, ErasingAnAssemblyEndsItsComponents) {
    xrchandle<KModel> part = session_->CreateModel("leg");
    xrchandle<KAssembly> assembly = session_->CreateAssembly("table");
    xrchandle<KComponent> component = session_->CreateComponent(part, nullptr, 1, 1, 1);
    assembly->AppendComponent(component);
    EXPECT_EQ(assembly->GetComponentList()->GetCount(), 1);
    EXPECT_FALSE(session_->CanEraseModel("leg", KMODEL_TYPE_PART));
    session_->EraseModel("table", KMODEL_TYPE_ASSEMBLY);
    EXPECT_TRUE(assembly->IsErased());
    EXPECT_EQ(thrown_by([&] { component->GetModel(); }), kx_thrown::kernel_error(10060));
    EXPECT_TRUE(session_->CanEraseModel("leg", KMODEL_TYPE_PART));
}

TEST_F(SessionModels, RenamingAModelRenamesItsEntryAndRefusesTakenNames) {
    xrchandle<KModel> model = session_->CreateModel("cover");
    xrchandle<KModel> other = session_->CreateModel("lid");
    model->SetName("hood");
    EXPECT_EQ(name_of(model), "HOOD");
    EXPECT_EQ(session_->FindModel("hood", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_TRUE(session_->FindModel("cover", KMODEL_TYPE_PART).IsNull());
    EXPECT_EQ(thrown_by([&] { model->SetName("lid"); }), kx_thrown::invalid_arg(1, 15));
    EXPECT_EQ(thrown_by([&] { model->SetName("a.b"); }), kx_thrown::invalid_arg(1, 1));
    EXPECT_EQ(thrown_by([&] { model->SetName(nullptr); }), kx_thrown::invalid_arg(1, 1));
    EXPECT_EQ(name_of(model), "HOOD");
    model->SetName("HOOD");
    EXPECT_EQ(session_->FindModel("hood", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
}

TEST_F(SessionModels, APartFileIsLoadedFromAFileStreamAndListed) {
    xrchandle<KCStream> stream = Open(kPartFile);
    ASSERT_FALSE(stream.IsNull());
    xrchandle<KModel> model = session_->LoadModel(stream, "bracket");
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_PART);
    EXPECT_EQ(name_of(model), "BRACKET");
    EXPECT_GE(model->GetId(), 0);
    sld_part* part = kkModelImplOf(model.GetPtr())->GetPart();
    // The stored part has three features.
    EXPECT_EQ(feature_count(part), 3);
    EXPECT_EQ(session_->FindModel("bracket", KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    EXPECT_EQ(session_->GetModelById(model->GetId(), KMODEL_TYPE_PART).GetPtr(), model.GetPtr());
    // The read leaves the current part as it was.
    EXPECT_EQ(get_cur_part(), nullptr);

    // The stream was put back: it reads again, under the next free name.
    xrchandle<KModel> again = session_->LoadModel(stream, "bracket");
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(name_of(again), "BRACKET_1");
    EXPECT_NE(kkModelImplOf(again.GetPtr())->GetPart(), part);

    xrchandle<KModel> only_part = session_->LoadModelEx(Open(kPartFile), true, "gear");
    ASSERT_FALSE(only_part.IsNull());
    EXPECT_EQ(name_of(only_part), "GEAR");
}

TEST_F(SessionModels, AnAssemblyStreamGivenToLoadModelComesBackAsAnAssembly) {
    xrchandle<KModel> model = session_->LoadModel(Open(kAssemblyFile), "frame");
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_ASSEMBLY);
    EXPECT_NE(KAssembly::softcast(model.GetPtr()), nullptr);
    EXPECT_EQ(name_of(model), "FRAME");
    EXPECT_EQ(session_->FindModel("frame", KMODEL_TYPE_ASSEMBLY).GetPtr(), model.GetPtr());
    xrchandle<KAssembly> assembly = session_->LoadAssembly(Open(kAssemblyFile), "frame");
    ASSERT_FALSE(assembly.IsNull());
    EXPECT_EQ(std::string(assembly->GetName().c_str()), "FRAME_1");
}

TEST_F(SessionModels, OnlyPartsAndOnlyAssembliesAreTakenWhereOnlyThoseAreAsked) {
    EXPECT_TRUE(session_->LoadModelEx(Open(kAssemblyFile), true, "frame").IsNull());
    EXPECT_TRUE(session_->LoadAssembly(Open(kPartFile), "bracket").IsNull());
    ExpectNothingLeft();
    ExpectSessionWorks();
}

TEST_F(SessionModels, MissingDirectoryForeignAndDamagedFilesLoadNothing) {
    // A missing file gives no stream, which the load refuses.
    xrchandle<KCStream> missing = Open((folder_ / "missing.prt").string());
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(thrown_by([&] { session_->LoadModel(missing, "missing"); }),
              kx_thrown::invalid_arg(1, 0));
    // A folder, a text file and a model file cut short are read as nothing.
    const std::string text = WriteFile("notes.prt", "just some words\nand more\n");
    const std::string folder = (folder_ / "sub.prt").string();
    std::filesystem::create_directories(folder);
    for (const std::string& path : {folder, text, kDamagedFile}) {
        xrchandle<KCStream> stream = Open(path);
        if (stream.IsNull())
            continue;
        EXPECT_TRUE(session_->LoadModel(stream, "broken").IsNull()) << path;
        EXPECT_TRUE(session_->LoadAssembly(stream, "broken").IsNull()) << path;
        EXPECT_TRUE(session_->LoadModelEx(stream, true, "broken").IsNull()) << path;
        EXPECT_TRUE(session_->LoadTalvexModel(stream, "broken").IsNull()) << path;
        EXPECT_TRUE(session_->ReadTalvexModelBanner(stream).isNull()) << path;
    }
    EXPECT_FALSE(Open(text).IsNull());
    EXPECT_FALSE(Open(kDamagedFile).IsNull());
    ExpectNothingLeft();
    EXPECT_EQ(get_cur_part(), nullptr);
    ExpectSessionWorks();
}

TEST_F(SessionModels, LoadNamesTheListsCannotHoldAreRefused) {
    const std::string too_long(40, 'q');
    EXPECT_EQ(thrown_by([&] { session_->LoadModel(Open(kPartFile), too_long.c_str()); }),
              kx_thrown::invalid_arg(2, 15));
    EXPECT_EQ(thrown_by([&] { session_->LoadModelEx(Open(kPartFile), true, ""); }),
              kx_thrown::invalid_arg(3, 15));
    EXPECT_EQ(thrown_by([&] { session_->LoadAssembly(Open(kAssemblyFile), too_long.c_str()); }),
              kx_thrown::invalid_arg(2, 15));
    ExpectNothingLeft();
    ExpectSessionWorks();
}

TEST_F(SessionModels, ATalvexModelComesInAComponentThatKeepsItFromBeingErased) {
    xrchandle<KComponent> component = session_->LoadTalvexModel(Open(kPartFile), "crank");
    ASSERT_FALSE(component.IsNull());
    xrchandle<KModel> model = component->GetModel();
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(name_of(model), "CRANK");
    EXPECT_EQ(model->GetType(), KMODEL_TYPE_PART);
    EXPECT_EQ(thrown_by([&] { session_->EraseModel("crank", KMODEL_TYPE_PART); }),
              kx_thrown::kernel_error(10056));
    component = nullptr;
    session_->EraseModel("crank", KMODEL_TYPE_PART);
    EXPECT_TRUE(model->IsErased());
}

TEST_F(SessionModels, TheBannerIsTheWritersVersionText) {
    // The first line of every model file this engine writes is "#UGC 1 QUARNEL".
    EXPECT_EQ(std::string(session_->ReadTalvexModelBanner(Open(kPartFile)).c_str()), "QUARNEL");
    ExpectNothingLeft();
}

TEST_F(SessionModels, OldAssemblyFormatIsToldByTheHeaderVersionAndBuild) {
    struct Case {
        int32_t version, build;
        bool old;
    } cases[] = {{1270, 2002490, true}, {1270, 2002491, false}, {1250, 0, false},
                 {1251, 9999999, true}, {1269, 0, true},        {1271, 0, false},
                 {1420, 0, false}};
    for (const Case& c : cases) {
        const std::string path = WriteFile(
            "header.asm", "#UGC 1 QUARNEL\n#HEADER version=" + std::to_string(c.version) +
                              " retr=" + std::to_string(c.version) +
                              " product=-1 type=ASSEMBLY lang=-1 build=" + std::to_string(c.build) +
                              " revision=0 alt=" + std::to_string(c.version) +
                              " option=0 ltv=260,1,729\n");
        EXPECT_EQ(session_->kkStreamHasOldAssemblyFormat(Open(path), "header"), c.old)
            << c.version << " build " << c.build;
    }
    EXPECT_FALSE(session_->kkStreamHasOldAssemblyFormat(Open(WriteFile("x", "no header")), "x"));
}

TEST_F(SessionModels, TheSessionEndsItsModels) {
    xrchandle<KModel> kept = session_->CreateModel("kept");
    session_->CreateModel("dropped");
    session_ = nullptr;
    EXPECT_TRUE(kept->IsErased());
    EXPECT_EQ(name_list_item_total(), items_before_);
}

TEST_F(SessionModels, AnAssemblyIsErasedWithEveryLevelNothingElseUses) {
    // table: leg, top, frame; frame: leg, bolt. bench (kept): frame.
    xrchandle<KModel> leg = session_->CreateModel("leg");
    xrchandle<KModel> top = session_->CreateModel("top");
    xrchandle<KModel> bolt = session_->CreateModel("bolt");
    xrchandle<KAssembly> frame = session_->CreateAssembly("frame");
    xrchandle<KAssembly> table = session_->CreateAssembly("table");
    xrchandle<KAssembly> bench = session_->CreateAssembly("bench");
    frame->AppendComponent(session_->CreateComponent(leg, nullptr, 1, 1, 1));
    frame->AppendComponent(session_->CreateComponent(bolt, nullptr, 1, 1, 1));
    table->AppendComponent(session_->CreateComponent(leg, nullptr, 1, 1, 1));
    table->AppendComponent(session_->CreateComponent(top, nullptr, 1, 1, 1));
    table->AppendComponent(session_->CreateComponentFromAssembly(frame, nullptr, 1, 1, 1));
    bench->AppendComponent(session_->CreateComponentFromAssembly(frame, nullptr, 1, 1, 1));

    xrchandle<KAssemEraseFailureList> failures = session_->EraseAssemblyAllLevels("table");
    EXPECT_TRUE(table->IsErased());
    EXPECT_TRUE(top->IsErased());
    // The frame is the bench's too, and the leg the frame's: both are reported, in the order
    // the table's components name them. The bolt is only the frame's and is not met.
    EXPECT_FALSE(frame->IsErased());
    EXPECT_FALSE(leg->IsErased());
    EXPECT_FALSE(bolt->IsErased());
    ASSERT_EQ(failures->GetCount(), 2);
    EXPECT_EQ(failures->Get(0)->GetModel().GetPtr(), leg.GetPtr());
    EXPECT_EQ(failures->Get(1)->GetModel().GetPtr(), static_cast<KModel*>(frame.GetPtr()));

    // With the bench gone, the frame and all below it go.
    session_->EraseModel("bench", KMODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(session_->EraseAssemblyAllLevels("frame")->GetCount(), 0);
    EXPECT_TRUE(frame->IsErased());
    EXPECT_TRUE(leg->IsErased());
    EXPECT_TRUE(bolt->IsErased());
    ExpectNothingLeft();
}

TEST_F(SessionModels, AFailureErasedLaterInTheSameWalkIsNotReported) {
    // top: sub, shared; sub: shared. "shared" is met first through top while sub still uses
    // it, and erased later when sub goes.
    xrchandle<KAssembly> shared = session_->CreateAssembly("shared");
    xrchandle<KAssembly> sub = session_->CreateAssembly("sub");
    xrchandle<KAssembly> top = session_->CreateAssembly("top");
    sub->AppendComponent(session_->CreateComponentFromAssembly(shared, nullptr, 1, 1, 1));
    top->AppendComponent(session_->CreateComponentFromAssembly(shared, nullptr, 1, 1, 1));
    top->AppendComponent(session_->CreateComponentFromAssembly(sub, nullptr, 1, 1, 1));
    EXPECT_EQ(session_->EraseAssemblyAllLevels("top")->GetCount(), 0);
    EXPECT_TRUE(shared->IsErased());
    EXPECT_TRUE(sub->IsErased());
    ExpectNothingLeft();
}

TEST_F(SessionModels, ErasingAllLevelsOfWhatIsNoAssemblyIsRefused) {
    session_->CreateModel("gear");
    EXPECT_EQ(thrown_by([&] { session_->EraseAssemblyAllLevels("gear"); }),
              kx_thrown::invalid_arg(1, 15));
    EXPECT_EQ(thrown_by([&] { session_->EraseAssemblyAllLevels("none"); }),
              kx_thrown::invalid_arg(1, 15));
    EXPECT_FALSE(session_->FindModel("gear", KMODEL_TYPE_PART).IsNull());
}

TEST_F(SessionModels, ALoadDiagnosticStartsEmptyAndNew) {
    xrchandle<KAssemLoadDiagnostic> first = session_->CreateLoadDiagnostic();
    xrchandle<KAssemLoadDiagnostic> second = session_->CreateLoadDiagnostic();
    ASSERT_FALSE(first.IsNull());
    EXPECT_NE(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(first->GetFailures()->GetCount(), 0);
}

} // namespace
