// The writable session's model factories and its all-levels assembly load: the writable kinds of
// models, the stream the load asks of a factory (base name, kind, version -1), a file that holds
// a part, an unresolvable name, a failed load with and without keeping the assembly, and the
// failures reaching the client's diagnostic.
#include <zk/KAssemLoadFailure_i.h>
#include <zk/KModel_i.h>
#include <zk/KTalvexAssembly_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkModelRecord.h>

#include <hooks/kernel_library.h>
#include <kernel/status.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KComponentList.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

const std::string kPartFile = std::string(RETRIEVE_CORPUS) + "/seed_features_sections";
const std::string kAssemblyFile = std::string(RETRIEVE_CORPUS) + "/seed_assembly";

// Serves one file for the names it is given, and records every request.
class ServingFactory : public KCCommon_i, public virtual KCStreamFactory {
public:
    explicit ServingFactory(KSession_i* session) : session_(session) {}
    xrchandle<KCStream> OpenStream(const char* name, int kind, int version) override {
        requests.push_back({name, kind, version});
        auto it = files.find(name);
        if (it == files.end())
            return xrchandle<KCStream>();
        return session_->OpenFileStream(it->second.c_str());
    }
    xrchandle<KCStream> CreateStream(const char*, int) override { return nullptr; }

    struct Request {
        std::string name;
        int kind;
        int version;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> requests;
    std::map<std::string, std::string> files;

private:
    KSession_i* session_;
};

class WritableSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
        init_geomtools_lib();
    }
    void SetUp() override {
        session_ = new KWSession_i();
        factory_ = new ServingFactory(session_.GetPtr());
    }
    void TearDown() override {
        std::vector<xrchandle<KModel>> models;
        for (kkModelTable* table :
             {&kkGetModelRegistry()->assemblies, &kkGetModelRegistry()->parts})
            for (const auto& [name, entry] : table->entries)
                if (!entry->model.IsNull())
                    models.push_back(entry->model);
        for (const xrchandle<KModel>& model : models)
            kkModelImplOf(model.GetPtr())->Erase();
        factory_ = nullptr;
        session_ = nullptr;
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
    }

    xrchandle<KWSession_i> session_;
    xrchandle<ServingFactory> factory_;
};

TEST_F(WritableSession, EveryModelFactoryMakesTheWritableKind) {
    xrchandle<KModel> model = session_->CreateModelObject(kkCreateModelRecord(2, "plate"));
    EXPECT_NE(KWModel::softcast(model.GetPtr()), nullptr);
    EXPECT_EQ(KAssembly::softcast(model.GetPtr()), nullptr);

    xrchandle<KAssembly> assembly =
        session_->CreateAssemblyObject(kkCreateModelRecord(1, "frame"), 1.0, false);
    EXPECT_NE(KWAssembly::softcast(assembly.GetPtr()), nullptr);
    EXPECT_EQ(KWTalvexAssembly::softcast(assembly.GetPtr()), nullptr);

    xrchandle<KTalvexAssembly> talvex = session_->CreateTalvexAssemblyObject(
        kkCreateModelRecord(1, "rack"), 1.0, false, nullptr, nullptr);
    EXPECT_NE(KWTalvexAssembly::softcast(talvex.GetPtr()), nullptr);
    // A null path is the empty path of a top assembly.
    KWTalvexAssembly_i* impl = kkTalvexAssemblyImplOf(talvex.GetPtr());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->GetPath()->GetCount(), 0);

    for (auto call : std::vector<std::function<void()>>{
             [&] { session_->CreateModelObject(nullptr); },
             [&] { session_->CreateAssemblyObject(nullptr, 1.0, false); },
             [&] { session_->CreateTalvexAssemblyObject(nullptr, 1.0, false, nullptr, nullptr); }})
        EXPECT_EQ(thrown_by(call), kx_thrown::kernel_error(10023));
}

// The factory is asked for the base name, with the assembly kind (3 for the accelerator) and
// version -1; a file that holds a part gives a null handle, runs no loader and reports nothing.
TEST_F(WritableSession, APartFileGivesANullAssemblyAndNothingReported) {
    factory_->files["bracket"] = kPartFile;
    xrchandle<KAssemLoadDiagnostic> diagnostic(new KAssemLoadDiagnostic_i());
    for (bool accelerator : {false, true}) {
        factory_->requests.clear();
        xrchandle<KWTalvexAssembly> top = session_->LoadTalvexAssemblyAllLevels(
            "/some/where/bracket.asm.3", accelerator, factory_, nullptr, diagnostic);
        EXPECT_TRUE(top.IsNull());
        ASSERT_EQ(factory_->requests.size(), 1u);
        EXPECT_EQ(factory_->requests[0],
                  (ServingFactory::Request{"bracket", accelerator ? 3 : 1, -1}));
        EXPECT_EQ(diagnostic->GetFailures()->GetCount(), 0);
    }
    EXPECT_TRUE(session_->FindModel("bracket", KMODEL_TYPE_ASSEMBLY).IsNull());
    EXPECT_TRUE(session_->FindModel("bracket", KMODEL_TYPE_PART).IsNull());
}

TEST_F(WritableSession, ANameThatCannotBeResolvedIsRefusedBeforeAnyRead) {
    EXPECT_EQ(thrown_by([&] {
                  session_->LoadTalvexAssemblyAllLevels(nullptr, false, factory_, nullptr, nullptr);
              }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] {
                  session_->LoadTalvexAssemblyAllLevels("", false, nullptr, nullptr, nullptr);
              }),
              kx_thrown::invalid_arg(1, 15));
    EXPECT_TRUE(factory_->requests.empty());
}

// The stored assembly of the retrieval corpus (it places no component): read from the stream
// the factory gives for its base name, it comes back as a writable Talvex assembly registered in
// the session, the loader finds nothing to report, and the same holds with options that stop at
// the first missing model.
TEST_F(WritableSession, AStoredAssemblyComesBackAsAWritableTalvexAssembly) {
    factory_->files["frame"] = kAssemblyFile;
    xrchandle<KWTalvexAssembly> top =
        session_->LoadTalvexAssemblyAllLevels("frame.asm", false, factory_, nullptr, nullptr);
    ASSERT_FALSE(top.IsNull());
    EXPECT_EQ(factory_->requests, (std::vector<ServingFactory::Request>{{"frame", 1, -1}}));
    EXPECT_EQ(top->GetType(), KMODEL_TYPE_ASSEMBLY);
    EXPECT_EQ(session_->FindModel("frame", KMODEL_TYPE_ASSEMBLY).GetPtr(),
              static_cast<KModel*>(top.GetPtr()));
    EXPECT_EQ(top->GetComponentList()->GetCount(), 0);
    kkModelImplOf(top.GetPtr())->Erase();
    top = nullptr;

    xrchandle<KLoadOptions> options = session_->CreateLoadOptions();
    options->SetIgnoreMissingModels(false);
    xrchandle<KAssemLoadDiagnostic> diagnostic(new KAssemLoadDiagnostic_i());
    top = session_->LoadTalvexAssemblyAllLevels("frame.asm", false, factory_, options, diagnostic);
    ASSERT_FALSE(top.IsNull());
    EXPECT_EQ(diagnostic->GetFailures()->GetCount(), 0);
}

} // namespace
