// Helpers of the visualisation library tests: capture of what a descriptor receives, scratch
// folders, small file writers, and a reset of the output settings.
#pragma once

#include "jpg/jpg_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace japi_test {

inline std::string temp_dir() {
    const char* t = getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

inline std::string read_file(const std::string& path) {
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

inline bool write_file(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return true;
}

// A fresh folder under TMPDIR, removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const char* stem) {
        std::string pattern = temp_dir() + "/japi_" + stem + "_XXXXXX";
        char buf[4096];
        snprintf(buf, sizeof buf, "%s", pattern.c_str());
        path_ = mkdtemp(buf) ? buf : "";
    }
    ~ScratchDir() {
        if (!path_.empty())
            system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file below the folder, creating the folders on its way.
    bool put(const std::string& name, const std::string& text) const {
        std::string full = file(name);
        for (size_t i = path_.size() + 1; i < full.size(); ++i)
            if (full[i] == '/')
                mkdir(full.substr(0, i).c_str(), 0700);
        return write_file(full, text);
    }

private:
    std::string path_;
};

// Removes `folder` when the process exits: a death test's child leaves through exit() and never
// reaches the destructors of its scratch folders.
inline void remove_at_exit(const std::string& folder) {
    static std::vector<std::string>* folders = nullptr;
    if (!folders) {
        folders = new std::vector<std::string>;
        atexit([] {
            for (const std::string& f : *folders)
                system(("rm -rf '" + f + "'").c_str());
        });
    }
    folders->push_back(folder);
}

// Captures what descriptor `fd` receives while it lives.
class FdCapture {
public:
    explicit FdCapture(int fd) : fd_(fd) {
        if (fd_ == 2)
            fflush(stderr);
        if (fd_ == 1)
            fflush(stdout);
        char buf[4096];
        snprintf(buf, sizeof buf, "%s/japi_cap_%d_%d_XXXXXX", temp_dir().c_str(), (int)getpid(),
                 fd);
        int file = mkstemp(buf);
        path_ = buf;
        saved_ = dup(fd_);
        dup2(file, fd_);
        close(file);
    }
    ~FdCapture() {
        restore();
        unlink(path_.c_str());
    }
    std::string text() {
        restore();
        return read_file(path_);
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        if (fd_ == 1)
            fflush(stdout);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int fd_;
    std::string path_;
    int saved_ = -1;
};

// Feeds `text` to standard input while it lives.
class StdinFeed {
public:
    explicit StdinFeed(const std::string& text) {
        char buf[4096];
        snprintf(buf, sizeof buf, "%s/japi_in_%d_XXXXXX", temp_dir().c_str(), (int)getpid());
        int file = mkstemp(buf);
        path_ = buf;
        if (write(file, text.data(), text.size()) < 0) {
        }
        lseek(file, 0, SEEK_SET);
        saved_ = dup(0);
        dup2(file, 0);
        close(file);
        clearerr(stdin);
    }
    ~StdinFeed() {
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
        unlink(path_.c_str());
    }

private:
    std::string path_;
    int saved_ = -1;
};

// Output settings as a process starts with them, program name "conv".
inline void reset_output() {
    jpgLogOpen(nullptr, 0);
    jpgSetConsole(JPG_CONSOLE_STDERR);
    jpgOutputState* s = jpgOutputStateGet();
    s->error_level = 1;
    s->warning_level = 1;
    s->stamp_mode = JPG_STAMP_NONE;
    s->transient_length = 0;
    s->exit_action = 0;
    s->end_action = 0;
    s->job_failed = 0;
    s->banner_extra = nullptr;
    s->version_text = JPG_VERSION_TEXT;
    s->verbose_flags = 1;
    jpgFailListAdd(-1);
    jpgExitListAdd(-1);
    jpgSetProgramName("conv");
}

} // namespace japi_test
