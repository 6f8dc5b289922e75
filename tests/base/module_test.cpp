#include <qb/module.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kModuleDir = QB_TEST_MODULE_DIR;

std::string mapped(const char* name) {
    char out[256];
    EXPECT_EQ(dll_map_name(name, out, sizeof out), QB_PATH_OK) << name;
    return out;
}

TEST(ModuleName, DllNamesMapToSharedLibraryNames) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"qfx50.dll", "libqfx50.so"},
        {"qAnnotations50md.DLL", "libqAnnotations50md.so"}, // the suffix in any case
        {"dir/sub/x.Dll", "dir/sub/libx.so"},
        {"C:\\plugins\\qPlug.dll", "C:/plugins/libqPlug.so"},
        {"libqfx50.so", "libqfx50.so"}, // not a Windows name: unchanged
        {"x.dll.bak", "x.dll.bak"},
        {"folder.dll/x", "folder.dll/x"},
        {".dll", ".dll"}, // no stem to map
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapped(c.name), c.expected) << c.name;

    char small[11]; // "libqfx50.so" needs 12 bytes
    EXPECT_EQ(dll_map_name("qfx50.dll", small, sizeof small), QB_PATH_TOO_LONG);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(dll_map_name(nullptr, small, sizeof small), QB_PATH_BAD_INPUT);
    EXPECT_EQ(dll_map_name("", small, sizeof small), QB_PATH_BAD_INPUT);
}

TEST(Module, LoadsByWindowsNameAndCallsAFunction) {
    dll_module* module = nullptr;
    ASSERT_EQ(dll_load("qbTestModule.dll", &module, DLL_LOAD_NOW), 1);
    ASSERT_NE(module, nullptr);

    tal_func entry = nullptr;
    ASSERT_EQ(dll_get_func_ptr(module, u"qbTestModule", "qb_test_module_add", &entry), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(entry)(2, 40), 42);

    // A second load is the same module: its state is shared.
    dll_module* again = nullptr;
    ASSERT_EQ(dll_load("QBTESTMODULE.dll", &again, 0), 0); // the stem keeps its case
    ASSERT_EQ(dll_load("qbTestModule.dll", &again, 0), 1);
    tal_func count_a = nullptr, count_b = nullptr;
    ASSERT_EQ(dll_get_func_ptr(module, u"qbTestModule", "qb_test_module_count", &count_a), 1);
    ASSERT_EQ(dll_get_func_ptr(again, u"qbTestModule", "qb_test_module_count", &count_b), 1);
    int first = reinterpret_cast<int (*)()>(count_a)();
    EXPECT_EQ(reinterpret_cast<int (*)()>(count_b)(), first + 1);

    EXPECT_EQ(dll_unload(again, u"qbTestModule"), 1);
    EXPECT_EQ(dll_unload(module, u"qbTestModule"), 1);
}

TEST(Module, MissingModuleAndMissingSymbolFailWithAReport) {
    int sentinel = 0;
    dll_module* module = reinterpret_cast<dll_module*>(&sentinel); // must be cleared
    testing::internal::CaptureStderr();
    EXPECT_EQ(dll_load("qbNoSuchModule.dll", &module, DLL_LOAD_NOW), 0);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(report.find("SYSTEM ERROR dll_load"), std::string::npos) << report;
    EXPECT_NE(report.find("qbNoSuchModule.dll"), std::string::npos) << report;

    ASSERT_EQ(dll_load("qbTestModule.dll", &module, DLL_LOAD_NOW), 1);
    tal_func entry = reinterpret_cast<tal_func>(&mapped);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dll_get_func_ptr(module, u"qb\u00C9Module", "qb_no_such_function", &entry), 0);
    report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(entry, nullptr);
    EXPECT_NE(report.find("qb_no_such_function"), std::string::npos) << report;
    EXPECT_NE(report.find("qb\xC3\x89Module"), std::string::npos) << report; // identity, UTF-8
    EXPECT_EQ(dll_unload(module, u"qbTestModule"), 1);

    // A file of that name that is no module fails the same way.
    fs::path folder = fs::temp_directory_path() / ("qb_module_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "libqbBroken.so") << "not a shared library";
    testing::internal::CaptureStderr();
    EXPECT_EQ(dll_load((folder / "qbBroken.dll").c_str(), &module, DLL_LOAD_NOW), 0);
    report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(module, nullptr);
    EXPECT_NE(report.find("libqbBroken.so"), std::string::npos) << report;
    fs::remove_all(folder);

    EXPECT_EQ(dll_load(nullptr, &module, 0), 0);
    EXPECT_EQ(dll_load("qbTestModule.dll", nullptr, 0), 0);
    EXPECT_EQ(dll_get_func_ptr(nullptr, u"x", "f", &entry), 0);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(dll_unload(nullptr, u"x"), 0);
}

// Each test gets its own PATH and a scratch folder; both are put back afterwards.
class Which : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        had_path_ = path != nullptr;
        saved_path_ = had_path_ ? path : "";
        root_ = fs::temp_directory_path() /
                ("qb_which_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
    }
    void TearDown() override {
        if (had_path_)
            setenv("PATH", saved_path_.c_str(), 1);
        else
            unsetenv("PATH");
        fs::remove_all(root_);
    }
    std::string file(const std::string& relative, fs::perms mode) {
        fs::path p = root_ / relative;
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, mode);
        return p.string();
    }
    std::string which(const char* name, int expected = QB_PATH_OK) {
        char out[1024];
        EXPECT_EQ(tal_which(name, out, sizeof out), expected) << name;
        return out;
    }
    fs::path root_;

private:
    bool had_path_ = false;
    std::string saved_path_;
};

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(Which, FindsTheFirstExecutableAlongPath) {
    std::string in_b = file("b/qb_tool", kExecutable);
    std::string plain = file("a/qb_tool", kReadable); // not a program: skipped
    std::string a = (root_ / "a").string(), b = (root_ / "b").string();
    setenv("PATH", ("/qb/no/such/folder:" + a + ":" + b).c_str(), 1);
    EXPECT_EQ(which("qb_tool"), in_b);

    std::string in_a = file("a/qb_tool", kExecutable); // now the earlier folder wins
    EXPECT_EQ(which("qb_tool"), in_a);

    which("qb_missing_tool", QB_PATH_NOT_FOUND);
    EXPECT_EQ(which("qb_missing_tool", QB_PATH_NOT_FOUND), "");
}

TEST_F(Which, AcceptsWindowsStylePathsAndProgramNames) {
    std::string tool = file("b/qb_tool", kExecutable);
    std::string b = (root_ / "b").string();
    setenv("PATH", ("/qb/no/such/folder;" + b + "/").c_str(), 1);        // ';' and a trailing '/'
    EXPECT_EQ(which("qb_tool.exe"), (root_ / "b" / "qb_tool").string()); // ".exe" dropped
    std::string exe = file("b/qb_tool.exe", kExecutable);
    EXPECT_EQ(which("qb_tool.exe"), exe); // the name as given comes first
}

TEST_F(Which, FindsAModuleByItsMappedNameAndLoadsIt) {
    setenv("PATH", ("/qb/no/such/folder:" + kModuleDir).c_str(), 1);
    std::string full = which("qbTestModule.dll");
    EXPECT_EQ(full, kModuleDir + "/libqbTestModule.so");
    dll_module* module = nullptr;
    ASSERT_EQ(dll_load(full.c_str(), &module, DLL_LOAD_NOW), 1);
    tal_func entry = nullptr;
    ASSERT_EQ(dll_get_func_ptr(module, u"qbTestModule", "qb_test_module_add", &entry), 1);
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(entry)(-5, 3), -2);
    EXPECT_EQ(dll_unload(module, u"qbTestModule"), 1);
}

TEST_F(Which, EmptyEntriesAreNotTheCurrentFolder) {
    file("a/qb_tool", kExecutable);
    fs::path here = fs::current_path();
    fs::current_path(root_ / "a");
    setenv("PATH", ":/qb/no/such/folder::", 1);
    which("qb_tool", QB_PATH_NOT_FOUND);
    unsetenv("PATH");
    which("qb_tool", QB_PATH_NOT_FOUND);
    fs::current_path(here);
}

TEST_F(Which, NamesWithAFolderAreCheckedWhereTheySay) {
    std::string tool = file("a/qb_tool", kExecutable);
    setenv("PATH", (root_ / "b").string().c_str(), 1);
    EXPECT_EQ(which(tool.c_str()), tool);
    which((root_ / "b" / "qb_tool").string().c_str(), QB_PATH_NOT_FOUND);
}

TEST_F(Which, RefusesBadArgumentsAndShortBuffers) {
    std::string tool = file("a/qb_tool", kExecutable);
    setenv("PATH", (root_ / "a").string().c_str(), 1);
    char small[8];
    EXPECT_EQ(tal_which("qb_tool", small, sizeof small), QB_PATH_TOO_LONG);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(tal_which(nullptr, small, sizeof small), QB_PATH_BAD_INPUT);
    EXPECT_EQ(tal_which("", small, sizeof small), QB_PATH_BAD_INPUT);
    EXPECT_EQ(tal_which("qb_tool", nullptr, 8), QB_PATH_BAD_INPUT);
}

TEST(ComponentPath, SetGetReplaceAndRemove) {
    const char* component = "INTF3D_QB_TEST_INSTALL_DIR";
    char16_t path[64];
    EXPECT_EQ(tal_search_get_path(component, path, 64), QB_PATH_NOT_FOUND);
    EXPECT_EQ(path[0], 0);

    ASSERT_EQ(tal_search_component_set(component, u"/opt/qb/\u00DCber"), QB_PATH_OK);
    ASSERT_EQ(tal_search_get_path(component, path, 64), QB_PATH_OK);
    EXPECT_EQ(std::u16string(path), u"/opt/qb/\u00DCber");
    EXPECT_EQ(tal_search_get_path("intf3d_qb_test_install_dir", path, 64), QB_PATH_NOT_FOUND);

    ASSERT_EQ(tal_search_component_set(component, u"/opt/other"), QB_PATH_OK);
    char16_t small[10]; // "/opt/other" needs 11 units
    EXPECT_EQ(tal_search_get_path(component, small, 10), QB_PATH_TOO_LONG);
    EXPECT_EQ(small[0], 0);
    ASSERT_EQ(tal_search_get_path(component, path, 64), QB_PATH_OK);
    EXPECT_EQ(std::u16string(path), u"/opt/other");

    ASSERT_EQ(tal_search_component_set(component, nullptr), QB_PATH_OK);
    EXPECT_EQ(tal_search_get_path(component, path, 64), QB_PATH_NOT_FOUND);
    EXPECT_EQ(tal_search_component_set(nullptr, u"/x"), QB_PATH_BAD_INPUT);
    EXPECT_EQ(tal_search_get_path(component, nullptr, 64), QB_PATH_BAD_INPUT);
}

} // namespace
