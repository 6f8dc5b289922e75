// File names the interface layer resolves and invents, over folders of our own and models named
// in the session name lists, and copying between files and streams.
#include <zk/kkFileNames.h>
#include <zk/kkItemWatcher.h>
#include <zk/kkMonitorList.h>
#include <zk/kkUniqueName.h>

#include <qb/KByteBuffer.h>
#include <qb/kfactories.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KItem.h>
#include <store/name_list.h>
#include <store/part.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qb_test::kx_thrown;
using qb_test::thrown_by;

constexpr int32_t kPart = 2;
constexpr int32_t kAssembly = 1;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_all(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A folder of its own (removed afterwards), the current folder restored, and model names put
// into the session name lists taken out again.
class FileNames : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        root_ = fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") /
                ("qnames_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        root_ = fs::canonical(root_);
        cwd_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(cwd_);
        for (auto [list, id] : added_)
            remove_name_list_item(list, id);
        nl_name_cache_clear();
        chmod(root_.c_str(), 0755);
        fs::remove_all(root_);
    }
    void load(int32_t type, const char16_t* name) {
        nl_item_desc desc{};
        desc.name = name;
        tal_file* origin = tfa_alloc_tal_file();
        char narrow[64];
        wstostr(name, narrow, sizeof narrow);
        ASSERT_EQ(tfa_parse_to_tal_file(origin, narrow), TFA_OK);
        desc.origin_file = origin;
        const int32_t list = name_list_index_of_type(type);
        const int32_t id = add_name_list_item(list, &desc);
        tfa_dispose(origin);
        ASSERT_GE(id, 0);
        added_.push_back({list, id});
    }
    std::string path(const std::string& leaf) const { return (root_ / leaf).string(); }

    fs::path root_;
    fs::path cwd_;
    std::vector<std::pair<int32_t, int32_t>> added_;
};

TEST_F(FileNames, FullNameIsAbsoluteAndCanTakeTheNewestVersion) {
    fs::current_path(root_);
    write_all(root_ / "box.prt.2", "a");
    write_all(root_ / "box.prt.7", "b");
    char out[512];
    ASSERT_TRUE(kkGetFullFileName("box.prt", out, sizeof out, false));
    EXPECT_EQ(std::string(out), path("box.prt"));
    ASSERT_TRUE(kkGetFullFileName("box.prt", out, sizeof out, true));
    EXPECT_EQ(std::string(out), path("box.prt.7"));
    // No versioned file: the name stays as it is.
    ASSERT_TRUE(kkGetFullFileName("plate.prt", out, sizeof out, true));
    EXPECT_EQ(std::string(out), path("plate.prt"));
    // A buffer too small, an empty path and a name past the path limit are refused.
    EXPECT_FALSE(kkGetFullFileName("box.prt", out, 4, false));
    EXPECT_FALSE(kkGetFullFileName("", out, sizeof out, false));
    EXPECT_FALSE(kkGetFullFileName(std::string(5000, 'x').c_str(), out, sizeof out, false));
    EXPECT_FALSE(kkGetFullFileName(nullptr, out, sizeof out, false));
}

TEST_F(FileNames, FolderOfARelativePathOnlyWhenAskedToResolveIt) {
    fs::current_path(root_);
    char16_t out[512];
    EXPECT_FALSE(kkGetFileFolder("box.prt", out, 512, false));
    ASSERT_TRUE(kkGetFileFolder("box.prt", out, 512, true));
    char narrow[512];
    wstostr(out, narrow, sizeof narrow);
    EXPECT_TRUE(std::string(narrow) == root_.string() || std::string(narrow) == path("")) << narrow;
    ASSERT_TRUE(kkGetFileFolder("/data/parts/box.prt", out, 512, false));
    wstostr(out, narrow, sizeof narrow);
    EXPECT_TRUE(std::string(narrow) == "/data/parts" || std::string(narrow) == "/data/parts/")
        << narrow;
}

TEST_F(FileNames, ExistenceAndLatestVersion) {
    write_all(root_ / "box.prt.3", "x");
    write_all(root_ / "plain.txt", "x");
    EXPECT_TRUE(kkFileExists(root_.c_str()));
    EXPECT_TRUE(kkFileExists(path("plain.txt").c_str()));
    EXPECT_FALSE(kkFileExists(path("none.txt").c_str()));
    EXPECT_FALSE(kkFileExists(""));
    EXPECT_EQ(kkLatestFileVersion(path("box.prt").c_str()), 0);
    EXPECT_EQ(kkLatestFileVersion(path("plate.prt").c_str()), -1);
    EXPECT_EQ(kkLatestFileVersion(""), -2);
    EXPECT_EQ(kkLatestFileVersion(std::string(5000, 'x').c_str()), -2);
}

TEST_F(FileNames, NameIsFreeUnlessListedOrOnDisk) {
    load(kPart, u"bracket");
    load(kAssembly, u"frame");
    const int32_t parts = name_list_index_of_type(kPart);
    EXPECT_FALSE(kkIsModelNameFree("/x/bracket.prt", parts, false));
    EXPECT_FALSE(kkIsModelNameFree("frame.asm", -1, false));
    EXPECT_TRUE(kkIsModelNameFree("frame.asm", parts, false));
    EXPECT_TRUE(kkIsModelNameFree("wheel.prt", -1, false));
    write_all(root_ / "wheel.prt.1", "x");
    EXPECT_TRUE(kkIsModelNameFree(path("wheel.prt").c_str(), -1, false));
    EXPECT_FALSE(kkIsModelNameFree(path("wheel.prt").c_str(), -1, true));
}

TEST_F(FileNames, TempNameBesideAFreeBaseWithTheSameExtensionIsTheBaseItself) {
    char out[512] = "untouched";
    int32_t beside = -1;
    EXPECT_FALSE(kkTempFileName(out, sizeof out, "prt", &beside, path("gear.prt").c_str(), kPart));
    EXPECT_EQ(beside, 1);
    EXPECT_STREQ(out, "untouched");
}

TEST_F(FileNames, TempNameNeverTakesAnExistingFile) {
    load(kPart, u"gear");
    write_all(root_ / "gear_1.prt", "keep me");
    write_all(root_ / "gear_2.prt.1", "keep me too");
    char out[512];
    int32_t beside = -1;
    ASSERT_TRUE(kkTempFileName(out, sizeof out, "prt", &beside, path("gear.prt").c_str(), kPart));
    EXPECT_EQ(beside, 1);
    EXPECT_EQ(std::string(out), path("gear_3.prt"));
    EXPECT_EQ(read_all(root_ / "gear_1.prt"), "keep me");
    // The probe file is gone again.
    EXPECT_FALSE(fs::exists(root_ / kkProbeFileName));
}

TEST_F(FileNames, TempNameOfALongBaseIsCutTo28Characters) {
    const std::string long_name(40, 'q');
    char out[512];
    int32_t beside = -1;
    ASSERT_TRUE(
        kkTempFileName(out, sizeof out, "stp", &beside, path(long_name + ".stp").c_str(), kPart));
    EXPECT_EQ(std::string(out), path(std::string(28, 'q') + "_1.stp"));
    // A different extension also asks for a new name.
    ASSERT_TRUE(kkTempFileName(out, sizeof out, "stp", &beside, path("short.igs").c_str(), kPart));
    EXPECT_EQ(std::string(out), path("short_1.stp"));
}

TEST_F(FileNames, TempNameGoesToTheTemporaryFolderWhenTheBaseFolderIsNotWritable) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    fs::create_directories(root_ / "ro");
    fs::create_directories(root_ / "tmp");
    chmod((root_ / "ro").c_str(), 0555);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    char out[512];
    int32_t beside = -1;
    const bool made =
        kkTempFileName(out, sizeof out, "stp", &beside, path("ro/part.igs").c_str(), kPart);
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    chmod((root_ / "ro").c_str(), 0755);
    ASSERT_TRUE(made);
    EXPECT_EQ(beside, 0);
    EXPECT_EQ(std::string(out), (root_ / "tmp" / "part_1.stp").string());
}

// The same for a base whose folder does not exist: the probe cannot be made there.
TEST_F(FileNames, TempNameGoesToTheTemporaryFolderWhenTheBaseFolderIsMissing) {
    fs::create_directories(root_ / "tmp");
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    char out[512];
    int32_t beside = -1;
    const bool made =
        kkTempFileName(out, sizeof out, "stp", &beside, path("gone/part.igs").c_str(), kPart);
    if (old != nullptr)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_TRUE(made);
    EXPECT_EQ(beside, 0);
    EXPECT_EQ(std::string(out), (root_ / "tmp" / "part_1.stp").string());
    EXPECT_FALSE(fs::exists(root_ / "gone"));
}

TEST_F(FileNames, TempNameWithoutABaseUsesTheSharedCounter) {
    fs::current_path(root_);
    char out[512];
    int32_t beside = -1;
    const int32_t before = kkGenericNameCounter();
    ASSERT_TRUE(kkTempFileName(out, sizeof out, "", &beside, nullptr, kPart));
    EXPECT_EQ(beside, 1);
    EXPECT_EQ(std::string(out), "__quarnel__" + std::to_string(before));
    EXPECT_EQ(kkGenericNameCounter(), before + 1);
}

TEST_F(FileNames, TempNameThatDoesNotFitTheBufferIsRefused) {
    char out[8];
    int32_t beside = -1;
    const kx_thrown simple = thrown_by([] { ThrowSimple(100); });
    ASSERT_NE(simple.kind, kx_thrown::NOTHING);
    EXPECT_EQ(thrown_by([&] {
                  kkTempFileName(out, sizeof out, "stp", &beside, path("short.igs").c_str(), kPart);
              }),
              simple);
}

// A source stream of exactly n bytes and a copy through a file and back.
TEST_F(FileNames, CopiesFilesToStreamsAndBack) {
    for (size_t n : {size_t(0), size_t(1), size_t(8192), size_t(8193), size_t(20000)}) {
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>((i * 31 + 7) % 251);
        write_all(root_ / "in.bin", bytes);
        xrchandle<KCStream> target =
            kkBaseCommonFuncs::CreateFileStreamEx(path("mid.bin").c_str(), 1);
        ASSERT_FALSE(target.IsNull());
        kkCopyFileToStream(path("in.bin").c_str(), target, false);
        target->DoClose();
        EXPECT_EQ(read_all(root_ / "mid.bin"), bytes) << n;
        xrchandle<KCStream> source = kkBaseCommonFuncs::OpenFileStreamEx(path("mid.bin").c_str());
        ASSERT_FALSE(source.IsNull());
        kkCopyStreamToFile(source, path("out.bin").c_str(), false);
        source->DoClose();
        EXPECT_EQ(read_all(root_ / "out.bin"), bytes) << n;
    }
    kkDeleteFile(path("out.bin").c_str(), false);
    EXPECT_FALSE(fs::exists(root_ / "out.bin"));
    fs::current_path(root_);
    kkDeleteFile("mid.bin", true);
    EXPECT_FALSE(fs::exists(root_ / "mid.bin"));
}

TEST_F(FileNames, CopyFromAMissingFileOrIntoAMissingFolderIsKernelError10042) {
    xrchandle<KCStream> target = kkBaseCommonFuncs::CreateFileStreamEx(path("t.bin").c_str(), 1);
    EXPECT_EQ(thrown_by([&] { kkCopyFileToStream(path("none.bin").c_str(), target, false); }),
              kx_thrown::kernel_error(10042));
    target->DoClose();
    write_all(root_ / "s.bin", "abc");
    xrchandle<KCStream> source = kkBaseCommonFuncs::OpenFileStreamEx(path("s.bin").c_str());
    EXPECT_EQ(thrown_by([&] { kkCopyStreamToFile(source, path("nofolder/x.bin").c_str(), false); }),
              kx_thrown::kernel_error(10042));
    source->DoClose();
    EXPECT_EQ(thrown_by([&] { kkCopyStream(xrchandle<KCStream>(), target); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
}

} // namespace

namespace {

TEST_F(FileNames, ExportNameWithAnExtensionOfAnotherCaseIsChanged) {
    fs::create_directories(root_ / "out");
    char out[512];
    EXPECT_TRUE(
        kkExportFileName(out, sizeof out, "stp", nullptr, path("out/Bracket.STP").c_str(), false));
    EXPECT_EQ(std::string(out), path("out/bracket.stp"));
    EXPECT_EQ(fs::current_path(), cwd_);
    // The exact extension keeps the requested name, unless forced.
    EXPECT_FALSE(
        kkExportFileName(out, sizeof out, "stp", nullptr, path("out/Bracket.stp").c_str(), false));
    EXPECT_EQ(std::string(out), path("out/Bracket.stp"));
    EXPECT_TRUE(
        kkExportFileName(out, sizeof out, "stp", nullptr, path("out/Bracket.stp").c_str(), true));
    EXPECT_EQ(std::string(out), path("out/bracket.stp"));
}

TEST_F(FileNames, ExportNameOfALongNameIsATemporaryName) {
    fs::create_directories(root_ / "out");
    const std::string long_name(40, 'L');
    char out[512];
    EXPECT_TRUE(kkExportFileName(out, sizeof out, "igs", nullptr,
                                 path("out/" + long_name + ".igs").c_str(), false));
    EXPECT_EQ(std::string(out), path("out/" + std::string(28, 'l') + "_1.igs"));
}

TEST_F(FileNames, ExportNameWithoutARequestIsTheModelsNameInTheCurrentFolder) {
    fs::current_path(root_);
    char out[512];
    EXPECT_TRUE(kkExportFileName(out, sizeof out, "stl", nullptr, nullptr, false));
    EXPECT_EQ(std::string(out), path("__quarnel__.stl"));
    sld_part model{};
    model.id = 3;
    nl_item_desc desc{};
    desc.name = u"WHEEL";
    desc.model = &model;
    tal_file* origin = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(origin, "wheel.prt"), TFA_OK);
    desc.origin_file = origin;
    const int32_t list = name_list_index_of_type(kPart);
    const int32_t id = add_name_list_item(list, &desc);
    tfa_dispose(origin);
    ASSERT_GE(id, 0);
    added_.push_back({list, id});
    EXPECT_TRUE(kkExportFileName(out, sizeof out, "stl", &model, nullptr, false));
    EXPECT_EQ(std::string(out), path("wheel.stl"));
    // A model with a negative id is no model.
    model.id = -1;
    EXPECT_TRUE(kkExportFileName(out, sizeof out, "stl", &model, nullptr, false));
    EXPECT_EQ(std::string(out), path("__quarnel__.stl"));
}

// With no host bound, a model's user name is the name its type's list holds at the model's id,
// even when that slot does not point back to the model record.
TEST_F(FileNames, ExportNameWithoutAHostIsTheNameAtTheModelsIdInItsTypesList) {
    fs::current_path(root_);
    load(kPart, u"AXLE");
    const int32_t list = name_list_index_of_type(kPart);
    const int32_t slot = get_name_list_id(list, u"AXLE");
    ASSERT_GE(slot, 0);
    struct Case {
        int32_t type;
        int32_t id;
        const char* expected;
    } cases[] = {
        {kPart, slot, "axle.stl"},            // the part list's name at that id
        {kAssembly, slot, "__quarnel__.stl"}, // the assembly list has no model there
        {0, slot, "__quarnel__.stl"},         // a type without list
    };
    for (const Case& c : cases) {
        sld_part model{};
        model.id = c.id;
        model.type = c.type;
        char out[512];
        EXPECT_TRUE(kkExportFileName(out, sizeof out, "stl", &model, nullptr, false));
        EXPECT_EQ(std::string(out), path(c.expected)) << c.type;
    }
}

TEST_F(FileNames, ExportNameIntoAMissingFolderIsRefused) {
    char out[512];
    EXPECT_EQ(thrown_by([&] {
                  kkExportFileName(out, sizeof out, "stp", nullptr, path("gone/a.stp").c_str(),
                                   false);
              }),
              kx_thrown::invalid_arg(4, KX_ARG_OUT_OF_RANGE));
    EXPECT_EQ(fs::current_path(), cwd_);
}

} // namespace

namespace {

TEST_F(FileNames, UniqueModelNameCountsFromOneAfterATakenBase) {
    load(kPart, u"bracket");
    EXPECT_STREQ(kkUniqueModelName(-1, xstring("Bracket.prt"), false).c_str(), "bracket_1");
    load(kPart, u"bracket_1");
    EXPECT_STREQ(kkUniqueModelName(-1, xstring("Bracket.prt"), false).c_str(), "bracket_2");
    EXPECT_STREQ(kkUniqueModelName(kPart, xstring("/x/Bracket.prt"), true).c_str(),
                 "bracket_2.prt");
    // A free base is its own lower-cased name.
    EXPECT_STREQ(kkUniqueModelName(kAssembly, xstring("Frame.asm"), false).c_str(), "frame");
}

// The name lists hold names of at most 31 characters, so the longest name that can be taken
// is 31 long.
TEST_F(FileNames, UniqueModelNameOfALongTakenBaseIsCutTo27) {
    const std::u16string long_name(31, u'w');
    load(kPart, long_name.c_str());
    EXPECT_EQ(std::string(kkUniqueModelName(kPart, xstring(std::string(31, 'W')), false).c_str()),
              std::string(27, 'w') + "_1");
}

TEST_F(FileNames, GenericNamesShareOneCounterThatNeverRestarts) {
    const int32_t before = kkGenericNameCounter();
    EXPECT_EQ(std::string(kkUniqueModelName(kPart, xstring(), false).c_str()),
              "__quarnel__" + std::to_string(before));
    EXPECT_EQ(std::string(kkUniqueModelName(kPart, xstring(), false).c_str()),
              "__quarnel__" + std::to_string(before + 1));
    EXPECT_EQ(kkGenericNameCounter(), before + 2);
}

} // namespace

namespace {

// A client monitor that writes down the states it is told.
class StateLog : public KCCommon_i, public virtual KCItemMonitor {
public:
    explicit StateLog(std::vector<int>* states) : states_(states) {}
    void NotifyChange(xrchandle<KItem> item, KObjState state) override {
        EXPECT_FALSE(item); // the list's owner tells its state, not an item
        states_->push_back(static_cast<int>(state));
    }

private:
    std::vector<int>* states_;
};

// An object with a monitor list, as an item keeps one.
class Monitored : public KObj_i, public kkMonitored {
public:
    Monitored() : KObj_i(static_cast<KObjState>(0)) {}
    kkMonitorList& MonitorList() override { return monitors; }
    kkMonitorList monitors;
};

TEST(NotifyMonitors, EveryMonitorIsToldTheNewStateEvenWhenOneLeaves) {
    xrchandle<KObj> item(new Monitored);
    auto* object = dynamic_cast<Monitored*>(item.GetPtr());
    ASSERT_NE(object, nullptr);
    std::vector<int> first, last;
    StateLog a(&first), b(&last);
    kkItemWatcher watcher; // owned by no object with a state: it stops watching when told
    object->monitors.Add(&a);
    watcher.SetWatched(object);
    object->monitors.Add(&b);
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_TRUE(kkNotifyMonitors(&object->monitors, 1));
    EXPECT_EQ(first, (std::vector<int>{1}));
    EXPECT_EQ(last, (std::vector<int>{1}));
    EXPECT_EQ(watcher.GetWatched(), nullptr);
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_TRUE(kkNotifyMonitors(&object->monitors, 2));
    EXPECT_EQ(first, (std::vector<int>{1, 2}));
    EXPECT_EQ(last, (std::vector<int>{1, 2}));
    // An empty list tells nobody; no list is refused.
    kkMonitorList empty;
    EXPECT_TRUE(kkNotifyMonitors(&empty, 0));
    EXPECT_FALSE(kkNotifyMonitors(nullptr, 0));
}

} // namespace
