// Parent connection: the bytes a stand-in parent on this machine receives in jvconvert and
// worker mode, the pipe to standard output, the flip question, and a lost parent.
#include "jvcon/jvcon.h"

#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include "japi_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A parent on the loopback address: accepts one connection and keeps every byte it receives
// until the converter closes the connection.
class StandInParent {
public:
    StandInParent() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, (struct sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        getsockname(listener_, (struct sockaddr*)&a, &len);
        port_ = ntohs(a.sin_port);
        listen(listener_, 1);
        reader_ = std::thread([this] {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            char buf[1024];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0)
                received_.append(buf, (size_t)n);
            close(fd);
        });
    }
    ~StandInParent() {
        shutdown(listener_, SHUT_RDWR);
        if (reader_.joinable())
            reader_.join();
        close(listener_);
    }
    int port() const { return port_; }
    // Everything received, once the converter has closed the connection.
    std::string received() {
        if (reader_.joinable())
            reader_.join();
        return received_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread reader_;
    std::string received_;
};

void set_mode(const char* option) {
    std::vector<std::string> words = {"conv"};
    if (option)
        words.push_back(option);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    jvconParseOptions((int)words.size(), argv.data(), 0, nullptr);
}

class JvconParent : public ::testing::Test {
protected:
    void SetUp() override {
        japi_test::reset_output();
        setenv("VISTR_CORE_DUMP", "1", 1);
    }
    void TearDown() override {
        jvconExitCleanup();
        unsetenv("VISTR_CORE_DUMP");
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        japi_test::reset_output();
    }
};

TEST_F(JvconParent, JvconvertModeSendsControlMessages) {
    set_mode("-ED");
    StandInParent parent;
    japi_test::FdCapture err(2);
    ASSERT_EQ(jvconConnect("127.0.0.1", parent.port()), 0);
    EXPECT_EQ(jvconConnectionMode(), JVCON_CONNECT_SOCKET);
    jvconProgressStart(JVCON_PHASE_LONG, "Reading");
    jpgProgressTick();
    jpgProgressTick(); // within the interval: nothing
    jvconProgressComplete();
    jvconOutputFileSet("/out/a.ol");
    jvconOutputFileSet("/out/b.ol"); // only the first report counts
    jvconParentPrintf("n=%d\n", 3);
    jvconExitCleanup();
    std::string console = err.text();
    EXPECT_EQ(parent.received(), std::string("\x01SReading\n"
                                             "\x01"
                                             "A\n"
                                             "\x01"
                                             "C\n"
                                             "\x01O/out/a.ol\n"
                                             "\x01In=3\n"));
    EXPECT_EQ(console, "Connecting to server \"127.0.0.1\" on port " +
                           std::to_string(parent.port()) +
                           "\nConnection established\nReading : COMPLETE\n");
    EXPECT_EQ(jvconConnectionMode(), JVCON_CONNECT_NONE);
}

TEST_F(JvconParent, OutputFileIsReportedAgainAfterBeingForgotten) {
    set_mode("-EP");
    japi_test::FdCapture err(2);
    jvconOutputFileSet("/out/a.ol");
    jvconOutputFileSet("/out/b.ol");
    jvconOutputFileSet(nullptr);
    jvconOutputFileSet("/out/c.ol");
    EXPECT_EQ(err.text(), "Output file: /out/a.ol\nOutput file: /out/c.ol\n");
}

TEST_F(JvconParent, WorkerModeWithoutTimeoutsSendsNoTimeLines) {
    set_mode("-EWtype"); // resets the timeouts to 0
    StandInParent parent;
    japi_test::FdCapture err(2);
    ASSERT_EQ(jvconConnect("localhost", parent.port()), 0);
    jvconProgressStart(JVCON_PHASE_LONG, "Long");
    jpgProgressTick();
    jvconProgressStart(JVCON_PHASE_SHORT, "Short");
    jpgProgressTick();
    jvconProgressComplete();
    jvconExitCleanup();
    err.text();
    EXPECT_EQ(parent.received(), "");
}

// A recipe with the given timeouts, loaded from a scratch folder.
jrcpFile* recipe_with_timeouts(const japi_test::ScratchDir& dir, const char* lines) {
    EXPECT_TRUE(dir.put("conv.zrr", std::string("file=conv-zrr\nver=5\n") + lines));
    setenv("VISTR_CONV_RECIPE", dir.path().c_str(), 1);
    jrcpFile* r = jrcpFileLoad("conv", nullptr);
    unsetenv("VISTR_CONV_RECIPE");
    EXPECT_NE(r, nullptr);
    return r;
}

TEST_F(JvconParent, WorkerModeSendsTimeLinesAtTheRecipesIntervals) {
    japi_test::ScratchDir dir("tmo");
    set_mode("-EWtype");
    jrcpFile* r = recipe_with_timeouts(dir, "adapter/timeoutShort=1\nadapter/timeoutLong=2\n");
    jvconTimeoutsSet(r);
    jrcpFileFree(r);
    StandInParent parent;
    japi_test::FdCapture err(2);
    ASSERT_EQ(jvconConnect("127.0.0.1", parent.port()), 0);
    jvconProgressStart(JVCON_PHASE_LONG, "Long");
    jpgProgressTick(); // the first tick is due a second later
    usleep(1050 * 1000);
    jpgProgressTick();
    jvconProgressComplete(); // its tick is not due yet
    jvconProgressStart(JVCON_PHASE_SHORT, "Short");
    usleep(550 * 1000);
    jvconProgressComplete();
    jvconProgressStart(0, "None");
    jpgProgressTick();
    jvconExitCleanup();
    std::string console = err.text();
    EXPECT_EQ(parent.received(), "$TIME$ 2 Long$TIME$ 2$TIME$ 1 Short$TIME$ 1");
    EXPECT_NE(console.find("Long : COMPLETE\nShort : COMPLETE\nNone : "), std::string::npos)
        << console;

    // One timeout missing or not positive turns both off.
    for (const char* lines : {"adapter/timeoutShort=0\nadapter/timeoutLong=5\n",
                              "adapter/timeoutShort=3\n", "adapter/timeoutShort=-1\n"}) {
        StandInParent quiet;
        ASSERT_EQ(jvconConnect("127.0.0.1", quiet.port()), 0);
        r = recipe_with_timeouts(dir, lines);
        jvconTimeoutsSet(r);
        jrcpFileFree(r);
        japi_test::FdCapture more(2);
        jvconProgressStart(JVCON_PHASE_LONG, "Long");
        jvconProgressStart(JVCON_PHASE_SHORT, "Short");
        jpgProgressTick();
        jvconExitCleanup();
        more.text();
        EXPECT_EQ(quiet.received(), "") << lines;
    }
    // Back to the interval a process starts with.
    r = recipe_with_timeouts(dir, "adapter/timeoutShort=1\nadapter/timeoutLong=1\n");
    jvconTimeoutsSet(r);
    jrcpFileFree(r);
}

TEST_F(JvconParent, PipeModeWritesToStandardOutput) {
    set_mode("-ED");
    ASSERT_EQ(jvconPipeStart(), 0);
    EXPECT_EQ(jvconConnectionMode(), JVCON_CONNECT_PIPE);
    japi_test::FdCapture out(1);
    japi_test::FdCapture err(2);
    jvconProgressStart(JVCON_PHASE_SHORT, "Step");
    jvconProgressComplete();
    std::string console = err.text();
    EXPECT_EQ(out.text(), "\x01SStep\n\x01"
                          "C\n");
    EXPECT_EQ(console, "Step : COMPLETE\n");
}

TEST_F(JvconParent, FlipAnswersIgnoreCase) {
    struct Case {
        const char* typed;
        int answer;
    } cases[] = {{"Y\n", JVCON_FLIP_YES},  {"y", JVCON_FLIP_YES}, {"Q", JVCON_FLIP_QUIT},
                 {"q\n", JVCON_FLIP_QUIT}, {"\n", JVCON_FLIP_NO}, {"n", JVCON_FLIP_NO},
                 {"", JVCON_FLIP_NO}};
    set_mode("-EP");
    for (const Case& c : cases) {
        japi_test::StdinFeed in(c.typed);
        japi_test::FdCapture out(1);
        EXPECT_EQ(jvconAskFlip(10, 2), c.answer) << c.typed;
        EXPECT_EQ(out.text(), "\nSection with 12 triangles, 2 flipped. Flip (y/n/q) ? ");
    }
    // In jvconvert mode the question ends with its control bytes (the zero is not sent).
    set_mode("-ED");
    japi_test::StdinFeed in("y");
    japi_test::FdCapture out(1);
    EXPECT_EQ(jvconAskFlip(1, 0), JVCON_FLIP_YES);
    EXPECT_EQ(out.text(), std::string("\nSection with 1 triangles, 0 flipped. Flip (y/n/q) ? "
                                      "\x01"
                                      "F\n"));
}

TEST_F(JvconParent, ChildWriteRefusesBadArguments) {
    EXPECT_EQ(jvconChildWrite(nullptr, 3), -1);
    EXPECT_EQ(jvconChildWrite("x", -1), -1);
}

TEST_F(JvconParent, AnUnknownHostIsAConnectError) {
    japi_test::FdCapture err(2);
    EXPECT_EQ(jvconConnect("no-such-host.invalid", 1), -1);
    EXPECT_EQ(jvconConnect("127.0.0.1", 0), -1);
    std::string text = err.text();
    EXPECT_NE(text.find("conv Error:13002: Failed to connect to no-such-host.invalid:1 ("),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("conv Error:13002: Failed to connect to 127.0.0.1:0 ("), std::string::npos);
    EXPECT_NE(jvconConnectionMode(), JVCON_CONNECT_SOCKET);
}

TEST(JvconParentDeathTest, ALostParentIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            japi_test::reset_output();
            int listener = socket(AF_INET, SOCK_STREAM, 0);
            struct sockaddr_in a;
            memset(&a, 0, sizeof a);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(listener, (struct sockaddr*)&a, sizeof a);
            socklen_t len = sizeof a;
            getsockname(listener, (struct sockaddr*)&a, &len);
            listen(listener, 1);
            if (jvconConnect("127.0.0.1", ntohs(a.sin_port)) != 0)
                exit(2);
            close(accept(listener, nullptr, nullptr)); // the parent goes away
            for (int i = 0; i < 1000; ++i) {
                jvconChildWrite("ping\n", 5);
                usleep(1000);
            }
            exit(0);
        },
        ::testing::ExitedWithCode(255), "conv Fatal: Lost connection to Parent\n");
}

} // namespace
