// The temporary folder and the library's major and minor version.
#include <qb/kfactories.h>
#include <qb/kktempfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets TMPDIR (or removes it for null) for the life of the holder.
class TmpDir {
public:
    explicit TmpDir(const char* value) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value != nullptr)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TmpDir() {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(TempPath, TmpDirOrSlashTmpEndingInASlash) {
    char out[64];
    struct {
        const char* env;
        const char* want;
    } cases[] = {{nullptr, "/tmp/"},
                 {"", "/tmp/"},
                 {"/var/scratch", "/var/scratch/"},
                 {"/var/scratch/", "/var/scratch/"}};
    for (auto c : cases) {
        TmpDir set(c.env);
        ASSERT_TRUE(kkTempFile::GetTempPathA(out, sizeof out));
        EXPECT_STREQ(out, c.want);
    }
}

TEST(TempPath, AFolderThatDoesNotFitIsRefused) {
    TmpDir set("/a/rather/long/temporary/folder");
    char out[8] = "junk";
    EXPECT_FALSE(kkTempFile::GetTempPathA(out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(kkTempFile::GetTempPathA(nullptr, 0));
}

TEST(MajorMinorVersion, IsFiveHundredForRelease5_0) {
    EXPECT_EQ(kkBaseCommonFuncs::GetMajorMinorVersion(), 500);
}

} // namespace
