// Test helper: routes the visualisation libraries' output into a log file of the test's own
// and gives it back as text, so that a test can check the messages a call reported.
#pragma once

#include "jpg/jpg_output.h"
#include "support/japi_capture.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace japi_test {

// A fresh path under the temporary folder, unique to this process and stem.
inline std::string unique_path(const std::string& stem) {
    static int serial = 0;
    return temp_dir() + "/japi_" + stem + "_" + std::to_string(getpid()) + "_" +
           std::to_string(++serial);
}

// While alive, everything printed goes to a log file only; text() reads it back.
class LogCapture {
public:
    LogCapture() : path_(unique_path("log")) {
        saved_console_ = jpgOutputStateGet()->console;
        jpgSetConsole(0);
        jpgLogOpen(path_.c_str(), 0);
        jpgOutputStateGet()->flush_mode = 1;
    }
    ~LogCapture() {
        jpgLogOpen(nullptr, 0);
        jpgOutputStateGet()->console = saved_console_;
        unlink(path_.c_str());
    }
    std::string text() const {
        fflush(jpgOutputStateGet()->log);
        return read_file(path_);
    }
    int count(const std::string& needle) const {
        std::string t = text();
        int n = 0;
        for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    std::string path_;
    int saved_console_;
};

// Sets the monitor flags of a channel for the lifetime of the object (registering it when
// needed), then puts them back.
class MonitorOn {
public:
    MonitorOn(const char* channel, uint32_t flags) {
        index_ = jpgChannelRegister(channel);
        saved_ = jpgChannelGet(index_)->flags;
        jpgChannelGet(index_)->flags = flags;
    }
    ~MonitorOn() { jpgChannelGet(index_)->flags = saved_; }

private:
    int index_;
    uint32_t saved_;
};

} // namespace japi_test
