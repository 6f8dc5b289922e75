// Output service: message kinds, levels and lists, console and log routing, stamps, the key
// prompt, monitor channels and checked allocation.
#include "jpg/jpg_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <stdint.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

// Huge requests must reach our fatal path instead of the sanitizer's own report.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

std::string temp_dir() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

std::string unique_path(const char* stem) {
    return temp_dir() + "/jpg_" + stem + "_" + std::to_string(getpid());
}

std::string read_file(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

void write_file(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Captures what is written to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() : path_(unique_path("stderr")) {
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        std::string t = read_file(path_);
        unlink(path_.c_str());
        return t;
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

class JpgOutput : public ::testing::Test {
protected:
    void SetUp() override {
        jpgLogOpen(nullptr, 0);
        jpgSetConsole(2);
        jpgOutputState* s = jpgOutputStateGet();
        s->error_level = 1;
        s->warning_level = 1;
        s->stamp_mode = JPG_STAMP_NONE;
        s->transient_length = 0;
        s->exit_action = 0;
        s->end_action = 0;
        s->job_failed = 0;
        s->banner_extra = nullptr;
        jpgFailListAdd(-1);
        jpgExitListAdd(-1);
        jpgSetProgramName("/opt/bin/conv");
    }
    void TearDown() override {
        jpgLogOpen(nullptr, 0);
        jpgSetConsole(2);
    }
};

TEST_F(JpgOutput, ProgramNameIsTheTextAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/usr/local/bin/zr2q", "zr2q"},
                 {"C:\\tools\\vis\\conv.exe", "conv.exe"},
                 {"a/b\\c/d\\prog", "prog"},
                 {"plain", "plain"},
                 {"dir/", ""}};
    for (const Case& c : cases) {
        jpgSetProgramName(c.path);
        EXPECT_STREQ(jpgOutputStateGet()->program_name, c.name) << c.path;
    }
    jpgSetProgramName("x/kept");
    jpgSetProgramName(nullptr);
    EXPECT_STREQ(jpgOutputStateGet()->program_name, "kept");
}

TEST_F(JpgOutput, WarningsPrintUpToTheWarningLevel) {
    struct Case {
        int warning_level, level, result;
        const char* printed;
    } cases[] = {{1, 1, 1, "conv Warning: w 5\n"},
                 {1, 2, 0, ""},
                 {3, 2, 1, "conv Warning: w 5\n"},
                 {0, 1, 0, ""},
                 {1, 0, 1, "conv Warning: w 5\n"}};
    for (const Case& c : cases) {
        jpgOutputStateGet()->warning_level = c.warning_level;
        StderrCapture cap;
        EXPECT_EQ(jpgPrintLevel(c.level, "w %d\n", 5), c.result);
        EXPECT_EQ(cap.text(), c.printed) << c.warning_level << " " << c.level;
    }
}

TEST_F(JpgOutput, ErrorsFollowLevelAndTheFailAndExitLists) {
    const char* fail = "The adapter has been configured to fail the current job when this error "
                       "occurs\n";
    const char* fail_exit = "The adapter has been configured to fail the current job and exit "
                            "when this error occurs\n";
    const char* exit_only = "The adapter has been configured to exit after the current job when "
                            "this error occurs\n";
    struct Case {
        int error_level, severity;
        bool in_fail, in_exit;
        int exit_action;
        std::string printed;
        int job_failed, end_action;
    } cases[] = {
        {1, 1, false, false, 1, std::string("conv Error:42: bad [x]\n"), 0, 0},
        {1, 2, false, false, 1, "", 0, 0},
        {0, 1, false, false, 1, "", 0, 0},
        {2, 2, false, false, 0, "conv Error:42: bad [x]\n", 0, 0},
        {1, 2, true, false, 1, std::string("conv Error:42: bad [x]\n") + fail, 1, 0},
        {1, 2, false, true, 1, std::string("conv Error:42: bad [x]\n") + exit_only, 0, 1},
        {1, 2, false, true, 0, "", 0, 0},
        {1, 2, true, true, 1, std::string("conv Error:42: bad [x]\n") + fail_exit, 1, 1},
        {1, 1, true, true, 0, std::string("conv Error:42: bad [x]\n") + fail, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        jpgOutputState* s = jpgOutputStateGet();
        s->error_level = c.error_level;
        s->exit_action = (uint8_t)c.exit_action;
        jpgFailListAdd(7);
        jpgExitListAdd(9);
        if (c.in_fail)
            jpgFailListAdd(42);
        if (c.in_exit)
            jpgExitListAdd(42);
        StderrCapture cap;
        EXPECT_EQ(jpgErrorReport(42, c.severity, "bad [%s]\n", "x"), -1);
        EXPECT_EQ(cap.text(), c.printed)
            << c.error_level << " " << c.severity << c.in_fail << c.in_exit;
        EXPECT_EQ(s->job_failed, c.job_failed);
        EXPECT_EQ(s->end_action, c.end_action);
    }
}

TEST_F(JpgOutput, OnlyTheFirstExitListErrorAddsTheEndText) {
    jpgOutputStateGet()->exit_action = 1;
    jpgExitListAdd(5);
    jpgExitListAdd(6);
    StderrCapture cap;
    jpgErrorReport(5, 2, "first\n");
    jpgErrorReport(6, 2, "second\n");
    jpgErrorReport(6, 1, "third\n");
    EXPECT_EQ(cap.text(), "conv Error:5: first\nThe adapter has been configured to exit after the "
                          "current job when this error occurs\nconv Error:6: third\n");
}

TEST_F(JpgOutput, ListsGrowAndANegativeCodeEmptiesThem) {
    for (int code = 100; code < 140; ++code)
        jpgFailListAdd(code);
    jpgOutputState* s = jpgOutputStateGet();
    EXPECT_EQ(s->fail_count, 40);
    EXPECT_EQ(s->fail_capacity, 48);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(s->fail_list[i], 100 + i);
    jpgOutputStateGet()->error_level = 0;
    {
        StderrCapture cap;
        jpgErrorReport(139, 5, "listed\n");
        EXPECT_NE(cap.text().find("conv Error:139: listed\n"), std::string::npos);
    }
    jpgFailListAdd(-3);
    EXPECT_EQ(s->fail_count, 0);
    s->job_failed = 0;
    StderrCapture cap;
    jpgErrorReport(139, 5, "unlisted\n");
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(s->job_failed, 0);
}

TEST_F(JpgOutput, ConsoleOffWithoutLogPrintsNothing) {
    jpgSetConsole(0);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_NONE);
    StderrCapture cap;
    jpgPrintf("plain\n");
    jpgPrintStamped("stamped\n");
    jpgPrintTransient("spin");
    EXPECT_EQ(jpgPrintLevel(1, "warn\n"), 1);
    EXPECT_EQ(jpgErrorReport(3, 1, "err\n"), -1);
    EXPECT_EQ(cap.text(), "");
}

TEST_F(JpgOutput, LogAfterConsoleOffGetsEverythingAndLosingItSilences) {
    std::string log = unique_path("silent.log");
    jpgSetConsole(0);
    StderrCapture cap;
    ASSERT_EQ(jpgLogOpen(log.c_str(), 0), 0);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_LOG_ONLY);
    EXPECT_EQ(std::string(jpgOutputStateGet()->log_name), log);
    jpgPrintf("one %d\n", 1);
    jpgPrintLevel(1, "two\n");
    jpgErrorReport(12, 1, "three\n");
    EXPECT_EQ(read_file(log), "one 1\nconv Warning: two\nconv Error:12: three\n");
    // A log that cannot be opened closes the old one and leaves the process silent.
    std::string bad = temp_dir() + "/no_such_dir_jpg/x.log";
    EXPECT_EQ(jpgLogOpen(bad.c_str(), 0), -1);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_NONE);
    EXPECT_EQ(jpgOutputStateGet()->log, nullptr);
    jpgPrintf("lost\n");
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(read_file(log), "one 1\nconv Warning: two\nconv Error:12: three\n");
    unlink(log.c_str());
}

TEST_F(JpgOutput, ConsoleOffWithALogOpenKeepsTheLog) {
    std::string log = unique_path("keep.log");
    ASSERT_EQ(jpgLogOpen(log.c_str(), 0), 0);
    StderrCapture cap;
    jpgPrintf("both\n");
    jpgSetConsole(0);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_LOG_ONLY);
    jpgPrintf("log only\n");
    jpgSetConsole(1234); // any other value turns the console off as well
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_LOG_ONLY);
    jpgSetConsole(2);
    jpgPrintf("again\n");
    EXPECT_EQ(cap.text(), "both\nagain\n");
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_STDERR);
    EXPECT_EQ(read_file(log), "both\nlog only\nagain\n");
    unlink(log.c_str());
}

TEST_F(JpgOutput, UnopenableLogWarnsOnTheConsole) {
    std::string bad = temp_dir() + "/no_such_dir_jpg/y.log";
    StderrCapture cap;
    EXPECT_EQ(jpgLogOpen(bad.c_str(), 0), -1);
    EXPECT_EQ(cap.text(), "conv Warning: Failed to open log file [" + bad + "]\n");
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_STDERR);
    EXPECT_EQ(jpgLogOpen(nullptr, 0), 0);
}

TEST_F(JpgOutput, LogOpenAppendsOrOverwrites) {
    std::string log = unique_path("append.log");
    struct Case {
        std::string name;
        int mode;
        std::string after;
    } cases[] = {
        {log, 0, "new\n"}, {log, JPG_LOG_APPEND, "old\nnew\n"}, {">" + log, 0, "old\nnew\n"}};
    for (const Case& c : cases) {
        write_file(log, "old\n");
        jpgSetConsole(0);
        ASSERT_EQ(jpgLogOpen(c.name.c_str(), c.mode), 0) << c.name;
        jpgPrintf("new\n");
        jpgLogOpen(nullptr, 0);
        EXPECT_EQ(read_file(log), c.after) << c.name << " mode " << c.mode;
    }
    unlink(log.c_str());
}

TEST_F(JpgOutput, NumberedLogTakesTheFirstFreeNumber) {
    std::string base = unique_path("numbered");
    write_file(base + "_1.log", "1");
    write_file(base + "_2.log", "2");
    jpgSetConsole(0);
    ASSERT_EQ(jpgLogOpen(base.c_str(), JPG_LOG_NUMBERED), 0);
    EXPECT_EQ(std::string(jpgOutputStateGet()->log_name), base + "_3.log");
    jpgPrintf("third\n");
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(read_file(base + "_3.log"), "third\n");
    EXPECT_EQ(read_file(base + "_1.log"), "1");
    for (int i = 1; i <= 3; ++i)
        unlink((base + "_" + std::to_string(i) + ".log").c_str());
}

TEST_F(JpgOutput, NumberedLogNamePastItsRoomIsRefused) {
    std::string base = temp_dir() + "/" + std::string(JPG_LOG_NAME_MAX, 'n');
    jpgSetConsole(0);
    EXPECT_EQ(jpgLogOpen(base.c_str(), JPG_LOG_NUMBERED), -1);
    EXPECT_EQ(jpgOutputStateGet()->log, nullptr);
}

TEST_F(JpgOutput, BannerGoesToTheLogOnly) {
    std::string log = unique_path("banner.log");
    jpgOutputStateGet()->banner_extra = "extra line\n";
    StderrCapture cap;
    ASSERT_EQ(jpgLogOpenWithBanner(log.c_str(), 0), 0);
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_STDERR);
    jpgPrintf("after\n");
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(cap.text(), "after\n");
    std::string text = read_file(log);
    const std::string head = "conv - Version : 12.1.50.12 - M050 i486_nt\nextra line\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The copyright line is followed by a blank line, then the printed text.
    ASSERT_GE(text.size(), head.size() + 8);
    EXPECT_EQ(text.substr(text.size() - 8), "\n\nafter\n");
    EXPECT_EQ(text.find('\n', head.size()), text.size() - 8);
    unlink(log.c_str());
}

TEST_F(JpgOutput, TransientTextIsOverwrittenAndNeverLogged) {
    std::string log = unique_path("transient.log");
    ASSERT_EQ(jpgLogOpen(log.c_str(), 0), 0);
    StderrCapture cap;
    jpgPrintTransient("%s", "abc");
    jpgPrintTransient("%d", 12);
    jpgPrintf("done\n");
    jpgPrintf("next\n");
    EXPECT_EQ(cap.text(), "abc\b\b\b12\b\bdone\nnext\n");
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(read_file(log), "done\nnext\n");
    unlink(log.c_str());
}

TEST_F(JpgOutput, StampsPrecedeStampedKindsOnly) {
    jpgOutputStateGet()->stamp_mode = JPG_STAMP_DATE_TIME;
    StderrCapture cap;
    jpgPrintf("plain\n");
    jpgPrintStamped("%s MONITOR:%s: ", "conv", "jpg");
    jpgPrintf("line\n");
    jpgPrintLevel(1, "warn\n");
    std::string text = cap.text();
    const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )";
    EXPECT_TRUE(std::regex_match(text, std::regex("plain\n" + stamp + "conv MONITOR:jpg: line\n" +
                                                  stamp + "conv Warning: warn\n")))
        << text;
}

TEST_F(JpgOutput, RunTimeStampAdvancesAcrossAClockWrap) {
    jpgOutputState* s = jpgOutputStateGet();
    s->stamp_mode = JPG_STAMP_RUN_TIME;
    s->elapsed = 10.0;
    // A previous reading just below the wrap: the unsigned step is 256 ms plus the clock now.
    s->last_clock = 0xFFFFFF00u;
    char buf[64];
    int n = jpgTimeStamp(buf);
    EXPECT_EQ(n, (int)strlen(buf));
    uint32_t now = s->last_clock;
    EXPECT_NEAR(s->elapsed, 10.0 + (256.0 + now) / 1000.0, 1e-9);
    EXPECT_LT(s->elapsed, 10.0 + 3600.0);
    char expect[64];
    snprintf(expect, sizeof expect, "[%.3f] ", s->elapsed);
    EXPECT_STREQ(buf, expect);
    s->stamp_mode = JPG_STAMP_NONE;
    EXPECT_EQ(jpgTimeStamp(buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST_F(JpgOutput, ChannelsRegisterOnceAndKeepTheirEntries) {
    int first = jpgChannelRegister("jpg");
    EXPECT_GE(first, 2);
    EXPECT_EQ(jpgChannelRegister("jpg"), first);
    EXPECT_NE(jpgChannelRegister("JPG"), first); // case-sensitive
    jpgChannelSetInfo(first, "General Utility Library", JPG_VERSION_TEXT, 0, 0);
    // Enough channels to grow the table several times.
    std::vector<int> idx;
    for (int i = 0; i < 30; ++i)
        idx.push_back(jpgChannelRegister(("lib" + std::to_string(i)).c_str()));
    for (int i = 1; i < 30; ++i)
        EXPECT_EQ(idx[i], idx[i - 1] + 1);
    EXPECT_EQ(jpgChannelCount(), idx.back() + 1);
    for (int i = 0; i < 30; ++i) {
        jpgChannel* c = jpgChannelGet(idx[i]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::string(c->name), "lib" + std::to_string(i));
        EXPECT_EQ(c->flags, 0u);
        EXPECT_EQ(c->title, nullptr);
    }
    jpgChannel* j = jpgChannelGet(first);
    EXPECT_STREQ(j->name, "jpg");
    EXPECT_STREQ(j->title, "General Utility Library");
    EXPECT_STREQ(j->version, "12.1.50.12 - M050");
    // The main program's entry is there from the start, without a name.
    ASSERT_NE(jpgChannelGet(1), nullptr);
    EXPECT_EQ(jpgChannelGet(1)->name, nullptr);
    EXPECT_EQ(jpgChannelGet(0), nullptr);
    EXPECT_EQ(jpgChannelGet(-4), nullptr);
    EXPECT_EQ(jpgChannelGet(jpgChannelCount()), nullptr);
    EXPECT_EQ(jpgChannelRegister(nullptr), -1);
    jpgChannelSetInfo(9999, "ignored", "ignored", 0, 0); // out of range: no effect, no crash
}

TEST_F(JpgOutput, AllocationOfNothing) {
    EXPECT_EQ(jpgMalloc(0), nullptr);
    void* p = jpgMalloc(16);
    ASSERT_NE(p, nullptr);
    p = jpgRealloc(p, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpgRealloc(p, 0), nullptr); // frees p (the leak check would see it otherwise)
    EXPECT_EQ(jpgRealloc(nullptr, 0), nullptr);
    void* e = jpgCalloc(0, 8);
    EXPECT_NE(e, nullptr);
    free(e);
    e = jpgCalloc(3, 0);
    EXPECT_NE(e, nullptr);
    free(e);
    EXPECT_EQ(jpgCalloc(0, 0), nullptr);
    unsigned char* z = (unsigned char*)jpgCalloc(5, 4);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(z[i], 0);
    free(z);
    EXPECT_EQ(jpgStrdup(nullptr), nullptr);
    char* s = jpgStrdup("block");
    EXPECT_STREQ(s, "block");
    free(s);
}

const size_t kHuge = (size_t)1 << 62;

TEST_F(JpgOutput, AllocationFailureIsFatal) {
    EXPECT_EXIT(jpgMalloc(kHuge), testing::ExitedWithCode(255),
                "\nconv Fatal: Malloc failure allocating 4611686018427387904 bytes - Enough "
                "memory\\?\n");
    void* p = jpgMalloc(8);
    EXPECT_EXIT(jpgRealloc(p, kHuge), testing::ExitedWithCode(255),
                "conv Fatal: Realloc failure allocating 4611686018427387904 bytes");
    free(p);
    EXPECT_EXIT(jpgCalloc(2, kHuge), testing::ExitedWithCode(255),
                "conv Fatal: Calloc failure allocating 9223372036854775808 bytes");
}

TEST_F(JpgOutput, FatalIsSeenWithTheConsoleOffAndReachesTheLog) {
    std::string log = unique_path("fatal.log");
    unlink(log.c_str());
    EXPECT_EXIT(
        {
            jpgSetConsole(0);
            jpgLogOpen(log.c_str(), 0);
            jpgFatal("stop %d\n", 3);
        },
        testing::ExitedWithCode(255), "conv Fatal: stop 3");
    EXPECT_EQ(read_file(log), "\nconv Fatal: stop 3\n");
    unlink(log.c_str());
}

TEST_F(JpgOutput, FlushModeIsDecidedOnceFromTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        int flush_mode;
    } cases[] = {{nullptr, 1}, {"0", -1}, {"000", -1}, {"1", 1}, {"abc", 1}, {"", 1}};
    std::string log = unique_path("flush.log");
    for (const Case& c : cases) {
        // The decision is taken once per process, so each case runs in a child of its own.
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("VISTR_FLUSH_LOG", c.value, 1);
                else
                    unsetenv("VISTR_FLUSH_LOG");
                jpgOutputStateGet()->flush_mode = 0;
                jpgLogOpen(log.c_str(), 0);
                setenv("VISTR_FLUSH_LOG", "0", 1);
                jpgLogOpen(log.c_str(), 0); // a second open keeps the first decision
                _exit(jpgOutputStateGet()->flush_mode == c.flush_mode ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.value ? c.value : "(unset)");
    }
    unlink(log.c_str());
}

// Feeds standard input from a pipe holding `input` while it lives.
class StdinFeed {
public:
    explicit StdinFeed(const std::string& input) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        if (write(fds[1], input.data(), input.size()) < 0) {
        }
        close(fds[1]);
        saved_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        clearerr(stdin);
    }
    ~StdinFeed() {
        if (saved_ < 0)
            return;
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
    }

private:
    int saved_ = -1;
};

TEST_F(JpgOutput, PromptKeyAnswersTheListedCharacter) {
    struct Case {
        std::string input;
        const char* allowed;
        int flags;
        int result;
        std::string printed;
    } cases[] = {
        {"Y", "yn", 0, 'y', "\nAnswer?\n"},
        {"n", "yn", 0, 'n', "\nAnswer?\n"},
        {"q", nullptr, 0, 'q', "\nAnswer?\n"},
        {"", "yn", 0, EOF, "\nAnswer?\n"},
        // An unlisted key asks again; the rest of that input is discarded, so the next read ends.
        {"Yy", "yn", JPG_PROMPT_EXACT_CASE, EOF,
         "\nAnswer?\nInvalid key, must be one of: yn\nAnswer?\n"},
    };
    for (const Case& c : cases) {
        StdinFeed feed(c.input);
        StderrCapture cap;
        EXPECT_EQ(jpgPromptKey("Answer?\n", c.allowed, c.flags), c.result) << c.input;
        EXPECT_EQ(cap.text(), c.printed) << c.input;
    }
}

TEST_F(JpgOutput, PromptKeyWithTheConsoleOff) {
    jpgSetConsole(0);
    {
        StdinFeed feed("k");
        EXPECT_EQ(jpgPromptKey(nullptr, nullptr, 0), -1);
    }
    StdinFeed feed("k");
    StderrCapture cap;
    EXPECT_EQ(jpgPromptKey(nullptr, nullptr, JPG_PROMPT_STDERR), 'k');
    EXPECT_EQ(cap.text(), "\nPress key to continue...\n");
}

TEST_F(JpgOutput, FatalWaitsForAKeyWhenAsked) {
    EXPECT_EXIT(
        {
            StdinFeed feed("x");
            setenv("VISTR_FATAL_PROMPT", "", 1);
            unsetenv("VISTR_FATAL_SPIN");
            jpgSetConsole(0);
            jpgFatal("halt\n");
        },
        testing::ExitedWithCode(255), "\nconv Fatal: halt\n\nPress key to continue...\n");
}

int g_callback_calls = 0;
void count_callback() {
    ++g_callback_calls;
}

TEST_F(JpgOutput, ExitHandlerRunsTheCallbackAndClosesTheLog) {
    std::string log = unique_path("exit.log");
    ASSERT_EQ(jpgLogOpen(log.c_str(), 0), 0);
    jpgExitCallbackSet(count_callback);
    jpgExitHandler();
    EXPECT_EQ(g_callback_calls, 1);
    EXPECT_EQ(jpgOutputStateGet()->log, nullptr);
    EXPECT_EQ(jpgOutputStateGet()->log_name, nullptr);
    jpgExitCallbackSet(nullptr);
    jpgExitHandler();
    EXPECT_EQ(g_callback_calls, 1);
    unlink(log.c_str());
}

} // namespace
