// The formatter and the scanner while the whole process runs under a German locale, which
// writes a decimal comma. No such locale is installed, so the test compiles one with localedef
// into a temporary folder; when that cannot be done the test fails, it never skips. The
// reference is the C library's snprintf called under a "C" locale_t.
//
// Its own executable: it changes the process-wide locale.
#include <qb/format.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Builds de_DE.UTF-8 into a fresh folder, points LOCPATH at it and makes it the locale of the
// process. Restores the "C" locale and removes the folder at the end.
class GermanLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "qb_locale_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder under " << base;
        folder_ = new fs::path(pattern);
        std::string target = (*folder_ / "de_DE.UTF-8").string();

        // Fixed arguments, no shell: nothing from the environment changes what runs.
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, "/usr/bin/localedef", nullptr, nullptr,
                                  const_cast<char* const*>(argv), environ);
        ASSERT_EQ(spawned, 0) << "cannot run /usr/bin/localedef: " << std::strerror(spawned);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Exit status 1 means warnings only; the locale is written all the same.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1)
            << "localedef failed with status " << status;

        ASSERT_EQ(setenv("LOCPATH", folder_->c_str(), 1), 0);
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the compiled locale does not load";
        c_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        ASSERT_NE(c_, static_cast<locale_t>(0));
    }

    static void TearDownTestSuite() {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        if (c_ != static_cast<locale_t>(0))
            freelocale(c_);
        c_ = static_cast<locale_t>(0);
        if (folder_ != nullptr) {
            std::error_code ignored;
            fs::remove_all(*folder_, ignored);
            delete folder_;
            folder_ = nullptr;
        }
    }

    void SetUp() override {
        ASSERT_NE(c_, static_cast<locale_t>(0)) << "the German locale could not be made";
        // The process really writes a decimal comma now; otherwise nothing below is tested.
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        ASSERT_STREQ(text, "1,5");
    }

    // The C library's text in the "C" locale, for one real value.
    static std::string reference(const char* format, double value) {
        locale_t previous = uselocale(c_);
        char text[512];
        std::snprintf(text, sizeof text, format, value);
        uselocale(previous);
        return text;
    }

    static fs::path* folder_;
    static locale_t c_;
};

fs::path* GermanLocale::folder_ = nullptr;
locale_t GermanLocale::c_ = static_cast<locale_t>(0);

TEST_F(GermanLocale, RealConversionsMatchTheCLibraryInTheCLocale) {
    const double values[] = {0.0,           -0.0,       0.5,          1.5,
                             2.5, // ties at precision 0 round to even
                             0.125,
                             0.375, // ties at precision 2
                             1.0 / 3.0,     -2.0 / 3.0, 0.1,          123456789.125, -1e-5,   9.5,
                             0.05,          1e15,       1e21,         DBL_MAX,       DBL_MIN,
                             DBL_MIN / 3.0, // subnormal
                             5e-324,        // the smallest subnormal
                             HUGE_VAL,      -HUGE_VAL,  std::nan(""), -std::nan("")};
    const char* formats[] = {
        "%e",    "%E",    "%f",       "%F",      "%g",       "%G",    "%a",    "%.0e",
        "%.1e",  "%.17e", "%.40e",    "%.0f",    "%.2f",     "%.20f", "%.0g",  "%.1g",
        "%.14G", "%.17g", "%.18lg",   "%lf",     "%16.8E",   "%#.0f", "%#.0e", "%#g",
        "%+e",   "% f",   "%-12.3g|", "%012.4f", "%+015.6E", "%#.3G", "%.3A",
    };
    for (double v : values) {
        for (const char* format : formats) {
            char ours[512];
            int n = btk_sprintf(ours, sizeof ours, format, v);
            std::string theirs = reference(format, v);
            EXPECT_EQ(ours, theirs) << format << " of " << theirs;
            EXPECT_EQ(n, static_cast<int>(theirs.size())) << format;
        }
    }
}

TEST_F(GermanLocale, TextAroundNumbersKeepsItsPoint) {
    // Several conversions in one format, text with a comma and a wide argument.
    char text[128];
    btk_sprintf(text, sizeof text, "%ws: %.3f, %d, %.2e", u"Maß", 2.25, 1234567, 0.5);
    EXPECT_STREQ(text, "Maß: 2.250, 1234567, 5.00e-01");
    char16_t wide[32];
    tal_wsprintf(wide, 32, "%.1f", 0.5);
    EXPECT_EQ(std::u16string(wide), u"0.5");
}

TEST_F(GermanLocale, ScanningReadsAPoint) {
    double value = 0;
    EXPECT_EQ(btk_sscanf("1.5", "%lf", &value), 1);
    EXPECT_EQ(value, 1.5);
    // A comma ends the number, as in the "C" locale.
    EXPECT_EQ(tal_sscanf("2,75", "%lf", &value), 1);
    EXPECT_EQ(value, 2.0);
    std::tm t = {};
    t.tm_mon = 2; // March, "März" in German
    t.tm_wday = 2;
    char month[16];
    ASSERT_GT(btk_strftime(month, sizeof month, "%a %b", &t), 0u);
    EXPECT_STREQ(month, "Tue Mar");
}

} // namespace
