// Converter start-up and options: what each option sets, the environment options of the
// program, help and identify pages, and the fatal ends after parsing.
#include "jvcon/jvcon.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    int count = 0;
    std::vector<std::string> files;
};

Parsed parse(std::vector<std::string> words, int full = 0) {
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    char** files = nullptr;
    Parsed p;
    p.count = jvconParseOptions((int)words.size(), argv.data(), full, &files);
    for (int i = 0; i < p.count; ++i) {
        p.files.push_back(files[i]);
        free(files[i]);
    }
    if (files) {
        EXPECT_EQ(files[p.count], nullptr);
    }
    free(files);
    return p;
}

class JvconOptions : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        // Only the interrupt and termination signals get the converter's handler here.
        setenv("VISTR_CORE_DUMP", "1", 1);
        unsetenv("VISTR_CONV");
    }
    void TearDown() override {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        unsetenv("VISTR_CONV");
        unsetenv("VISTR_CORE_DUMP");
        japi_test::reset_output();
    }
};

TEST_F(JvconOptions, FilesAreCollectedAroundTheOptions) {
    Parsed p = parse({"conv", "a.ol", "-vc", "b.ol", "-r", "-vc", "--", "-c.ol"});
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.files, (std::vector<std::string>{"a.ol", "b.ol", "-c.ol"}));
    // -r takes the next word whatever it looks like: -vc became the recipe name.
    EXPECT_STREQ(jvconRecipeName(), "-vc");
    EXPECT_EQ(jpgOutputStateGet()->console, JPG_CONSOLE_NONE);
}

TEST_F(JvconOptions, OutputPathsAreResetByEveryParse) {
    parse({"conv", "-oname", "-p", "/out", "-rrec.rcp", "-DAalias"});
    EXPECT_STREQ(jvconOutputBaseName(), "name");
    EXPECT_STREQ(jvconOutputBasePath(), "/out");
    EXPECT_STREQ(jvconRecipeName(), "rec.rcp");
    EXPECT_STREQ(jvconWorkerAlias(), "alias");
    parse({"conv"});
    EXPECT_EQ(jvconOutputBaseName(), nullptr);
    EXPECT_EQ(jvconOutputBasePath(), nullptr);
    EXPECT_EQ(jvconRecipeName(), nullptr);
    EXPECT_STREQ(jvconWorkerAlias(), "alias"); // the other settings keep their values
}

TEST_F(JvconOptions, LevelsStampsConsoleAndVerbosity) {
    jpgOutputState* s = jpgOutputStateGet();
    parse({"conv", "-ve", "-ve", "-vw4", "-vp1f"});
    EXPECT_EQ(s->error_level, 3);
    EXPECT_EQ(s->warning_level, 4);
    EXPECT_EQ(s->verbose_flags, 0x1fu);
    parse({"conv", "-ve0", "-vw"});
    EXPECT_EQ(s->error_level, 0);
    EXPECT_EQ(s->warning_level, 5);
    parse({"conv", "-vcvt"});
    EXPECT_EQ(s->console, JPG_CONSOLE_NONE);
    EXPECT_EQ(s->stamp_mode, JPG_STAMP_DATE_TIME);
    parse({"conv", "-vc1", "-vT"});
    EXPECT_EQ(s->console, JPG_CONSOLE_STDOUT);
    EXPECT_EQ(s->stamp_mode, JPG_STAMP_RUN_TIME);
    parse({"conv", "-vc2"});
    EXPECT_EQ(s->console, JPG_CONSOLE_STDERR);
}

TEST_F(JvconOptions, LogOptionsNumberAndAppend) {
    japi_test::ScratchDir dir("logs");
    std::string stem = dir.file("run");
    parse({"conv", "-vn" + stem});
    parse({"conv", "-vn", stem});
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(access((stem + "_1.log").c_str(), F_OK), 0);
    EXPECT_EQ(access((stem + "_2.log").c_str(), F_OK), 0);
    EXPECT_NE(access((stem + "_3.log").c_str(), F_OK), 0);
    std::string log = dir.file("a.log");
    parse({"conv", "-vl" + log});
    jpgPrintf("one\n");
    parse({"conv", "-vL" + log});
    jpgPrintf("two\n");
    parse({"conv", "-vl" + dir.file("b.log")});
    jpgLogOpen(nullptr, 0);
    const std::string banner = "conv - Version : 12.1.50.12 - M050 i486_nt\n";
    std::string text = japi_test::read_file(log);
    EXPECT_EQ(text.compare(0, banner.size(), banner), 0) << text;
    size_t one = text.find("one\n");
    ASSERT_NE(one, std::string::npos) << text;
    EXPECT_EQ(text.find(banner, one), one + 4); // the appended run starts with its banner
    EXPECT_EQ(text.substr(text.size() - 4), "two\n");
}

TEST_F(JvconOptions, MonitorFlagsOfTheMainProgramAndOfANamedChannel) {
    jpgInit();
    jpgChannel* main_channel = jpgChannelGet(1);
    ASSERT_NE(main_channel, nullptr);
    parse({"conv", "-vm", "4", "-vmjpg", "40", "-vmnewlib", "ff"});
    EXPECT_EQ(main_channel->flags, 4u);
    EXPECT_EQ(jpgChannelGet(jpgChannelIndex())->flags, 0x40u);
    int created = jpgChannelRegister("newlib");
    EXPECT_EQ(jpgChannelGet(created)->flags, 0xffu);
    jpgChannelGet(1)->flags = 0;
    jpgChannelGet(jpgChannelIndex())->flags = 0;
}

TEST_F(JvconOptions, ModesFlavoursDepthAndDefinitions) {
    parse({"conv", "-EWtype", "-d7"});
    EXPECT_EQ(jvconMode(), JVCON_MODE_WORKER);
    EXPECT_STREQ(jvconWorkerType(), "type");
    EXPECT_EQ(jvconDepthLimit(), 7);
    parse({"conv", "-ED", "-TI", "x", "-TDy"});
    EXPECT_EQ(jvconMode(), JVCON_MODE_JVCONVERT);
    parse({"conv", "-EP"});
    EXPECT_EQ(jvconMode(), JVCON_MODE_PUBLISH);

    unsetenv("JVCON_TEST_VAR");
    int before = jrcpGlobalValueCount();
    parse({"conv", "-DeJVCON_TEST_VAR", "a b", "-Dradapter/outPath", "/o"});
    EXPECT_STREQ(getenv("JVCON_TEST_VAR"), "a b");
    unsetenv("JVCON_TEST_VAR");
    ASSERT_EQ(jrcpGlobalValueCount(), before + 1);
    const char* path = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(jrcpGlobalValueGet(before, &path, &value), 0);
    EXPECT_STREQ(path, "adapter/outPath");
    EXPECT_STREQ(value, "/o");
    EXPECT_EQ(jrcpGlobalValueGet(before + 1, &path, &value), -1);

    EXPECT_EQ(jvconNamingFlags(), 0xF7u);
    EXPECT_EQ(jvconWorkerKind(), 0);
    EXPECT_EQ(jvconFlagGet(), 0);
    EXPECT_EQ(jvconParentContext(), nullptr);
    jvconDepthSet(3);
    EXPECT_EQ(jvconDepthGet(), 3);
    jvconDepthSet(0);
}

TEST_F(JvconOptions, AnOptionErrorEndsTheParseAndRequestsExit) {
    japi_test::FdCapture err(2);
    Parsed p = parse({"conv", "a.ol", "-zz", "b.ol"});
    EXPECT_EQ(err.text(), "conv Error:1008: unrecognised parameter zz\n"
                          "Option -h gives further help\n");
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(jpgOutputStateGet()->job_failed, 1);
    EXPECT_EQ(jpgOutputStateGet()->end_action, 1);
}

TEST_F(JvconOptions, UnknownOptionsOfTheEnvironmentAreIgnored) {
    setenv("VISTR_CONV", "-zz -vw3 stray.ol", 1);
    japi_test::FdCapture err(2);
    Parsed p = parse({"conv", "x.ol"});
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(p.files, (std::vector<std::string>{"x.ol"}));
    EXPECT_EQ(jpgOutputStateGet()->warning_level, 3);
    EXPECT_EQ(jpgOutputStateGet()->job_failed, 0);
}

TEST_F(JvconOptions, EnvironmentLogOptionWritesTheBannerToTheLogOnly) {
    japi_test::ScratchDir dir("jvlog");
    std::string log = dir.file("run.log");
    setenv("VISTR_ZR2QUARNEL", ("-vl " + log).c_str(), 1);
    jvconStartup("zr2quarnel", nullptr, "Quarnel OL loader", nullptr);
    jpgSetConsole(0);
    japi_test::FdCapture err(2);
    japi_test::FdCapture out(1);
    std::vector<std::string> words = {"zr2quarnel"};
    Parsed p = parse(words, 1);
    jpgPrintf("after\n");
    std::string console = err.text() + out.text();
    unsetenv("VISTR_ZR2QUARNEL");
    jpgLogOpen(nullptr, 0);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(console, "");
    std::string text = japi_test::read_file(log);
    std::string first = "zr2quarnel - Version : 12.1.50.12 - M050 i486_nt\n";
    EXPECT_EQ(text.compare(0, first.size(), first), 0) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "after\n");
}

TEST_F(JvconOptions, HelpPagesListTheirOptions) {
    japi_test::FdCapture err(2);
    Parsed p = parse({"conv", "-ve0", "-h", "x.ol"});
    std::string basic = err.text();
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(jpgOutputStateGet()->job_failed, 1);
    EXPECT_EQ(jpgOutputStateGet()->end_action, 1);
    size_t at = basic.find("\nCommand Line : conv [options] <files>\n\nwhere options can be:-\n");
    ASSERT_NE(at, std::string::npos) << basic;
    const std::string banner = "conv - Version : 12.1.50.12 - M050 i486_nt\n";
    EXPECT_EQ(basic.compare(0, banner.size(), banner), 0) << basic;
    std::string tail = basic.substr(at);
    EXPECT_EQ(tail.find("-CP"), std::string::npos);
    EXPECT_NE(tail.find("  -?, -h     : For basic help page\n  -d<depth>  : Set the conversion "
                        "file depth\n  -H         : For extended help page\n"),
              std::string::npos);
    EXPECT_NE(tail.find("  -ve[n]     : Increment or set (if [n] is given) the error reporting "
                        "level,\n               -ve0 disables all error reporting, default 1\n"),
              std::string::npos);
    const std::string end = "  -vw[n]     : Increment or set the warning reporting level, see "
                            "-ve\n\nFiles cannot be given from stdin\n\n";
    ASSERT_GE(tail.size(), end.size());
    EXPECT_EQ(tail.substr(tail.size() - end.size()), end);

    japi_test::reset_output();
    japi_test::FdCapture err2(2);
    parse({"conv", "-ve0", "-H"});
    std::string extended = err2.text();
    EXPECT_NE(extended.find("  -CP        : Use piped communication to server\n  -CS<host> "
                            "<socket>\n             : Use socket communication to server\n"),
              std::string::npos);
    EXPECT_NE(extended.find("  -vT        : Give the process run-time stamp with all print outs\n"),
              std::string::npos);
}

TEST_F(JvconOptions, HelpNamesTheFilesTheRecipeAccepts) {
    japi_test::ScratchDir dir("help");
    ASSERT_TRUE(dir.put("conv.zrr", "file=conv-zrr\nver=5\nadapter/mask=*.zrs;*.ol\n"));
    ASSERT_TRUE(dir.put("user.rcp", "file=conv-rcp\nver=5\nadapter/mask=*.bgf\n"));
    setenv("VISTR_CONV_RECIPE", dir.path().c_str(), 1);
    japi_test::FdCapture err(2);
    parse({"conv", "-h"});
    parse({"conv", "-ruser.rcp", "-?"});
    std::string text = err.text();
    unsetenv("VISTR_CONV_RECIPE");
    size_t first = text.find("\nFiles in:  *.zrs;*.ol\n\nCommand Line : conv [options] <files>\n");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("\nFiles in:  *.bgf\n", first), std::string::npos) << text;
}

TEST_F(JvconOptions, IdentifyListsTheRegisteredLibrariesOnlyWhenFull) {
    jvconInit();
    japi_test::FdCapture err(2);
    Parsed ignored = parse({"conv", "-I", "x.ol"}, 0);
    std::string quiet = err.text();
    EXPECT_EQ(ignored.count, 1);
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(jpgOutputStateGet()->job_failed, 0);

    japi_test::FdCapture err2(2);
    Parsed identified = parse({"conv", "-I", "x.ol"}, 1);
    std::string page = err2.text();
    EXPECT_EQ(identified.count, 0);
    EXPECT_NE(page.find("      jpg - General Utility Library. Version : 12.1.50.12 - M050\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("    jvcon - Conversion Utility Library. Version : 12.1.50.12 - M050\n"),
              std::string::npos);
    EXPECT_EQ(jpgOutputStateGet()->job_failed, 1);
    EXPECT_EQ(jpgOutputStateGet()->end_action, 1);
}

TEST_F(JvconOptions, StartUpSetsTheProgramAndSleepsWhenAsked) {
    setenv("VISTR_STARTUP_SLEEP", "1", 1);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    jvconStartup("C:\\bin\\cadconv.exe", "extra banner\n", nullptr, "9.9");
    clock_gettime(CLOCK_MONOTONIC, &t1);
    unsetenv("VISTR_STARTUP_SLEEP");
    double waited = (double)(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    EXPECT_GE(waited, 0.95);
    EXPECT_STREQ(jpgOutputStateGet()->program_name, "cadconv.exe");
    EXPECT_STREQ(jvconVersionText(), "9.9");
    EXPECT_STREQ(jpgOutputStateGet()->banner_extra, "extra banner\n");
    EXPECT_GE(jvconChannelIndex(), 2);
}

// Fatal ends: each runs in a process of its own.
void parse_and_exit(std::vector<std::string> words) {
    setenv("VISTR_CORE_DUMP", "1", 1);
    japi_test::reset_output();
    parse(words, 1);
    exit(0);
}

TEST(JvconOptionsDeathTest, GraphicsAreRefusedAfterParsing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(parse_and_exit({"conv", "-G"}), ::testing::ExitedWithCode(255),
                "conv Fatal: Graphics options not supported");
    // Without `full` nothing is started and nothing is refused.
    EXPECT_EXIT(
        {
            japi_test::reset_output();
            setenv("VISTR_CORE_DUMP", "1", 1);
            parse({"conv", "-G"}, 0);
            exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(JvconOptionsDeathTest, AParentThatCannotBeReachedIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A port that was free a moment ago: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (struct sockaddr*)&a, sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, (struct sockaddr*)&a, &len);
    close(fd);
    std::string port = std::to_string(ntohs(a.sin_port));
    // The child runs this test again and finds a port of its own: the pattern takes any.
    EXPECT_EXIT(parse_and_exit({"conv", "-CS127.0.0.1", port}), ::testing::ExitedWithCode(255),
                "Connecting to server \"127.0.0.1\" on port ([0-9]+)\nconv Error:13002: Failed "
                "to connect to 127.0.0.1:[0-9]+ \\([0-9]+\\)\n\nconv Fatal: Failed to "
                "initialize socket connection to 127.0.0.1:[0-9]+\n");
}

TEST(JvconOptionsDeathTest, FlavoursStayForTheProcess) {
    // The flavour cannot be unset: the parses run in a process of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            japi_test::reset_output();
            setenv("VISTR_CORE_DUMP", "1", 1);
            bool ok = jvconOutputFlavour() == JVCON_FLAVOUR_PLAIN;
            parse({"conv", "-quillon"});
            ok = ok && jvconOutputFlavour() == JVCON_FLAVOUR_QUILLON;
            parse({"conv"});
            ok = ok && jvconOutputFlavour() == JVCON_FLAVOUR_QUILLON;
            parse({"conv", "-orrinlink"});
            ok = ok && jvconOutputFlavour() == JVCON_FLAVOUR_ORRINLINK;
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JvconOptionsDeathTest, TerminationSignalsEndThroughTheFatalPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            japi_test::reset_output();
            jvconSignalsInstall();
            raise(SIGTERM);
            exit(0);
        },
        ::testing::ExitedWithCode(255), "conv Fatal: Received signal 15, terminating");
}

} // namespace
