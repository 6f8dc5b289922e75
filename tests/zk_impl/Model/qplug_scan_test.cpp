// The plug-in scan over folders of our own: which modules are accepted, which are passed over
// (the library's own, modules without the protocol or with a negative version, files that are
// no module, folders that do not exist), and opening a file through the plug-ins.
#include <zk/KQPlugInfo_i.h>
#include <zk/KQPlugStream_i.h>

#include <qb/KByteBuffer.h>
#include <qb_test/kx_thrown.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qb_test::kx_thrown;
using qb_test::thrown_by;

fs::path qscan_built(const char* name) {
    return fs::path(QSCAN_MODULE_DIR) / (std::string("lib") + name + ".so");
}

// A fresh folder under the temporary folder, removed with the fixture.
class QPlugScan : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        root_ = fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") /
                ("qscan_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Copies a built module into `folder` under `as` (its own name when empty).
    void put(const char* folder, const char* module, std::string as = "") {
        if (as.empty())
            as = std::string("lib") + module + ".so";
        fs::copy_file(qscan_built(module), root_ / folder / as);
    }
    std::string folder(const char* name) const { return (root_ / name).string(); }
    xrchandle<xstringsequence> folders(std::initializer_list<std::string> names) {
        xrchandle<xstringsequence> list(new xstringsequence());
        for (const std::string& n : names)
            list->Append(xstring(n.c_str()));
        return list;
    }
    // The locations of the accepted plug-ins, in list order, as names inside their folders.
    static std::vector<std::string> accepted(const kkQPlugState& state) {
        std::vector<std::string> names;
        for (int32_t i = 0; !state.infos.IsNull() && i < state.infos->GetCount(); ++i)
            names.push_back(
                fs::path(state.infos->Get(i)->GetLocation().c_str()).filename().string());
        return names;
    }

    fs::path root_;
};

TEST_F(QPlugScan, AcceptsVersionZeroAndUpAndPassesOverTheRest) {
    put("a", "qscanStep");
    put("a", "qscanIges");
    put("a", "qscanNeg");
    put("a", "qscanNoProto");
    {
        std::ofstream junk(root_ / "a" / "libjunk.so");
        junk << "this is not a library";
    }
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    EXPECT_EQ(accepted(state), (std::vector<std::string>{"libqscanIges.so", "libqscanStep.so"}));
    // Every module file was examined once, the file that is no module included.
    EXPECT_EQ(state.scanned.size(), 5u);

    xrchandle<KQPlugInfo> iges = state.infos->Get(0);
    EXPECT_EQ(iges->GetProtocolVersion(), 3);
    EXPECT_STREQ(iges->GetIdentity().c_str(), "scan test igs");
    ASSERT_FALSE(iges->GetFileTypes().IsNull());
    ASSERT_EQ(iges->GetFileTypes()->GetCount(), 1);
    EXPECT_STREQ(iges->GetFileTypes()->Get(0).c_str(), "igs");
    EXPECT_STREQ(dynamic_cast<KQPlugInfo_i*>(iges.GetPtr())->GetFolder().c_str(),
                 folder("a").c_str());
    EXPECT_EQ(state.infos->Get(1)->GetProtocolVersion(), 0);
}

TEST_F(QPlugScan, TheLibrarysOwnModuleIsNeverLoaded) {
    char own[256];
    ASSERT_EQ(dll_map_name("quarnel50.dll", own, sizeof own), QB_PATH_OK);
    put("a", "qscanOwn", own);
    unsetenv("QSCAN_LOADED_own");
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    EXPECT_TRUE(accepted(state).empty());
    EXPECT_EQ(std::getenv("QSCAN_LOADED_own"), nullptr);
    // The same module under another name is a plug-in like any other.
    put("b", "qscanOwn");
    kkSetQPlugFolders(state, folders({folder("b")}));
    EXPECT_EQ(accepted(state), (std::vector<std::string>{"libqscanOwn.so"}));
    EXPECT_NE(std::getenv("QSCAN_LOADED_own"), nullptr);
    unsetenv("QSCAN_LOADED_own");
}

TEST_F(QPlugScan, AFolderNamedTwiceIsExaminedOnceAndMissingFoldersAreSkipped) {
    put("a", "qscanStep");
    put("b", "qscanIges");
    kkQPlugState state;
    const std::string long_name(5000, 'x');
    kkSetQPlugFolders(
        state, folders({folder("a"), folder("missing"), long_name, folder("a"), folder("b"), ""}));
    EXPECT_EQ(accepted(state), (std::vector<std::string>{"libqscanStep.so", "libqscanIges.so"}));
    EXPECT_EQ(state.scanned.size(), 2u);
    // A new folder list forgets everything and examines the modules again.
    kkSetQPlugFolders(state, folders({folder("a")}));
    EXPECT_EQ(accepted(state), (std::vector<std::string>{"libqscanStep.so"}));
}

TEST_F(QPlugScan, OpensThroughTheFirstPluginThatGivesAStream) {
    put("a", "qscanARefuse");
    put("a", "qscanStep");
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    ASSERT_EQ(accepted(state), (std::vector<std::string>{"libqscanARefuse.so", "libqscanStep.so"}));
    xrchandle<KQPlugStream> stream =
        kkOpenQPlugStream(state, "/data/bracket.stp", reinterpret_cast<const char*>(1), 3);
    ASSERT_FALSE(stream.IsNull());
    EXPECT_EQ(stream->GetQPlugInfo().GetPtr(), state.infos->Get(1).GetPtr());
    EXPECT_TRUE(stream->IsNeutralData());
    unsigned char bytes[32] = {};
    xrchandle<KByteBuffer> buffer(kkBaseCommonFuncs::CreateByteBuffer(bytes, 32, 0));
    stream->Read(buffer, 32);
    ASSERT_EQ(buffer->GetCount(), 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 9), "stp bytes");
    EXPECT_TRUE(stream->DoClose());
}

TEST_F(QPlugScan, EveryPluginRefusingGivesNoStream) {
    put("a", "qscanARefuse");
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    EXPECT_TRUE(kkOpenQPlugStream(state, "part.stp", nullptr, 0).IsNull());
}

TEST_F(QPlugScan, AnUndeclaredTypeRescansOnceThenFails) {
    put("a", "qscanStep");
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    EXPECT_EQ(thrown_by([&] { kkOpenQPlugStream(state, "part.igs", nullptr, 0); }),
              kx_thrown::kernel_error(10031));
    // A module added after the scan is found by the rescan.
    put("a", "qscanIges");
    xrchandle<KQPlugStream> stream = kkOpenQPlugStream(state, "part.igs", nullptr, 0);
    ASSERT_FALSE(stream.IsNull());
    EXPECT_EQ(accepted(state), (std::vector<std::string>{"libqscanStep.so", "libqscanIges.so"}));
}

TEST_F(QPlugScan, APluginWhoseModuleIsGoneIsNotOffered) {
    put("a", "qscanStep");
    kkQPlugState state;
    kkSetQPlugFolders(state, folders({folder("a")}));
    ASSERT_EQ(kkFindQPlugsForType(state, "stp")->GetCount(), 1);
    fs::remove(root_ / "a" / "libqscanStep.so");
    EXPECT_EQ(kkFindQPlugsForType(state, "stp")->GetCount(), 0);
    EXPECT_EQ(thrown_by([&] { kkOpenQPlugStream(state, "part.stp", nullptr, 0); }),
              kx_thrown::kernel_error(10031));
}

TEST(QPlugProtocol, MissingFunctionAnswersOne) {
    dll_module* module = nullptr;
    ASSERT_EQ(dll_load(qscan_built("qscanNoProto").c_str(), &module, DLL_LOAD_NOW), 1);
    int32_t version = -7;
    EXPECT_EQ(kkQPlugProtocolVersion(module, &version), 1);
    EXPECT_EQ(version, -7);
    dll_unload(module, u"qPlug");
    ASSERT_EQ(dll_load(qscan_built("qscanIges").c_str(), &module, DLL_LOAD_NOW), 1);
    EXPECT_EQ(kkQPlugProtocolVersion(module, &version), 0);
    EXPECT_EQ(version, 3);
    dll_unload(module, u"qPlug");
}

} // namespace
