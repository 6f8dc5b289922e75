#include <qb/platform.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(Platform, IdAndNameDescribeThisMachine) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    std::string machine = names.machine;
    int id = get_platform();
    if (machine == "x86_64") {
        EXPECT_EQ(id, QB_PLATFORM_LINUX_X86_64);
    } else if (machine == "aarch64") {
        EXPECT_EQ(id, QB_PLATFORM_LINUX_AARCH64);
    }
    EXPECT_EQ(std::string(platform_name_by_id(id)).find(machine), std::string("linux_").size());

    EXPECT_STREQ(platform_name_by_id(QB_PLATFORM_LINUX_X86_64), "linux_x86_64");
    EXPECT_STREQ(platform_name_by_id(QB_PLATFORM_UNKNOWN), "unknown");
    EXPECT_STREQ(platform_name_by_id(-7), "unknown");
}

TEST(Platform, ComputerNameIsTheHostName) {
    char expected[256] = {};
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    char name[256];
    uint32_t size = sizeof name;
    ASSERT_NE(uGetComputerName(name, &size), 0);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(size, std::strlen(expected));

    // Too small: 0 and the capacity needed, terminator included.
    uint32_t small = static_cast<uint32_t>(std::strlen(expected));
    EXPECT_EQ(uGetComputerName(name, &small), 0);
    EXPECT_EQ(small, std::strlen(expected) + 1);
    EXPECT_EQ(uGetComputerName(nullptr, &size), 0);
    EXPECT_EQ(uGetComputerName(name, nullptr), 0);
}

TEST(Platform, LoginNameIsTheEffectiveUser) {
    passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    char name[64];
    ASSERT_EQ(get_login_name(name, sizeof name), QB_PLATFORM_OK);
    EXPECT_STREQ(name, user->pw_name);

    char tiny[1];
    EXPECT_EQ(get_login_name(tiny, sizeof tiny), QB_PLATFORM_TOO_SMALL);
    EXPECT_EQ(tiny[0], '\0');
    EXPECT_EQ(get_login_name(nullptr, 8), QB_PLATFORM_BAD_INPUT);
}

class HomeDir : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        had_home_ = home != nullptr;
        saved_ = had_home_ ? home : "";
    }
    void TearDown() override {
        if (had_home_)
            setenv("HOME", saved_.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool had_home_ = false;
    std::string saved_;
};

TEST_F(HomeDir, ComesFromHomeAsUtf16) {
    setenv("HOME", "/tmp/h\xC3\xA9m\xE2\x82\xAC", 1); // "/tmp/hém€"
    char16_t home[64];
    ASSERT_EQ(home_dir(home, 64), QB_PLATFORM_OK);
    EXPECT_EQ(std::u16string(home), std::u16string(u"/tmp/h\u00E9m\u20AC"));

    char16_t small[9]; // the text has nine units
    EXPECT_EQ(home_dir(small, 9), QB_PLATFORM_TOO_SMALL);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(home_dir(nullptr, 9), QB_PLATFORM_BAD_INPUT);
}

TEST_F(HomeDir, EmptyOrUnsetHomeFallsBackToTheUserDatabase) {
    passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    std::string expected = user->pw_dir;
    for (bool empty : {true, false}) {
        if (empty)
            setenv("HOME", "", 1);
        else
            unsetenv("HOME");
        char16_t home[512];
        ASSERT_EQ(home_dir(home, 512), QB_PLATFORM_OK);
        std::string narrow;
        for (const char16_t* p = home; *p != 0; ++p)
            narrow += static_cast<char>(*p); // the test user's home is ASCII
        EXPECT_EQ(narrow, expected);
    }
}

// Keeps TAL_DIRECTORY as it was around each test.
class SystemDir : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = std::getenv("TAL_DIRECTORY");
        had_ = value != nullptr;
        saved_ = had_ ? value : "";
    }
    void TearDown() override {
        if (had_)
            setenv("TAL_DIRECTORY", saved_.c_str(), 1);
        else
            unsetenv("TAL_DIRECTORY");
    }

private:
    bool had_ = false;
    std::string saved_;
};

struct dir_case {
    const char* root; // TAL_DIRECTORY
    const char* key;
    std::u16string folder;
};

TEST_F(SystemDir, InstallationFolderAndItsFoldersByKey) {
    const dir_case cases[] = {
        {"/opt/q", "%text", u"/opt/q/text"},
        {"/opt/q", nullptr, u"/opt/q"},
        {"/opt/q", "", u"/opt/q"},
        {"/opt/q/", "%text", u"/opt/q/text"},
        {"/opt/q//", nullptr, u"/opt/q"},
        {"C:\\tal\\", "%text", u"C:/tal/text"},
        {"/", "%text", u"/text"},
        {"/opt/h\xC3\xA9m\xE2\x82\xAC", "%text", u"/opt/h\u00E9m\u20AC/text"},
    };
    for (const dir_case& c : cases) {
        setenv("TAL_DIRECTORY", c.root, 1);
        char16_t folder[64] = {u'x'};
        EXPECT_EQ(system_dir(c.key, folder, 64), QB_PLATFORM_OK) << c.root;
        EXPECT_EQ(std::u16string(folder), c.folder) << c.root << " " << (c.key ? c.key : "null");
    }
}

TEST_F(SystemDir, UnsetFolderBadKeysAndShortBuffers) {
    char16_t folder[64];
    for (bool empty : {true, false}) {
        if (empty)
            setenv("TAL_DIRECTORY", "", 1);
        else
            unsetenv("TAL_DIRECTORY");
        folder[0] = u'x';
        EXPECT_EQ(system_dir("%text", folder, 64), QB_PLATFORM_UNKNOWN_ANSWER);
        EXPECT_EQ(folder[0], 0);
    }
    setenv("TAL_DIRECTORY", "/opt/q", 1);
    for (const char* key : {"text", "%", "%a/b", "%a\\b"})
        EXPECT_EQ(system_dir(key, folder, 64), QB_PLATFORM_BAD_INPUT) << key;
    EXPECT_EQ(system_dir("%text", nullptr, 64), QB_PLATFORM_BAD_INPUT);
    EXPECT_EQ(system_dir("%text", folder, 0), QB_PLATFORM_BAD_INPUT);
    // "/opt/q/text" has eleven units: a buffer of eleven leaves no room for the terminator.
    EXPECT_EQ(system_dir("%text", folder, 11), QB_PLATFORM_TOO_SMALL);
    EXPECT_EQ(folder[0], 0);
    EXPECT_EQ(system_dir("%text", folder, 12), QB_PLATFORM_OK);
}

TEST(AppInfo, BlocksAreCopiedReplacedPerIdAndAllFreed) {
    appinfo* info = nullptr;
    EXPECT_EQ(appinfo_get(info, 1, nullptr), nullptr);

    int first = 11;
    double second[2] = {1.5, -2.5};
    ASSERT_EQ(appinfo_set(&info, 1, &first, sizeof first), QB_PLATFORM_OK);
    ASSERT_EQ(appinfo_set(&info, 2, second, sizeof second), QB_PLATFORM_OK);
    first = 99; // the library holds its own copy
    size_t size = 0;
    const void* one = appinfo_get(info, 1, &size);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(size, sizeof(int));
    EXPECT_EQ(*static_cast<const int*>(one), 11);

    const char text[] = "replaced";
    ASSERT_EQ(appinfo_set(&info, 2, text, sizeof text), QB_PLATFORM_OK);
    EXPECT_STREQ(static_cast<const char*>(appinfo_get(info, 2, &size)), "replaced");
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(appinfo_get(info, 3, &size), nullptr);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(appinfo_set(nullptr, 1, &first, sizeof first), QB_PLATFORM_BAD_INPUT);
    EXPECT_EQ(appinfo_set(&info, 1, nullptr, 4), QB_PLATFORM_BAD_INPUT);

    appinfo_free_all_info(&info); // the sanitizer build proves every block went
    EXPECT_EQ(info, nullptr);
    appinfo_free_all_info(&info);
    appinfo_free_all_info(nullptr);
}

} // namespace
