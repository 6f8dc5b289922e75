// A client stream seen as a model file: the model-file engine reads files by name, so a stream
// the session is asked to read is copied into a file of its own, in a folder of its own under
// the temporary folder (TMPDIR, default /tmp), named as the model should be named.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include <qb/KCStream.h>

// Reads what is left of `stream` into `bytes` and puts the stream back at the position it had.
// False when the stream is null or cannot tell its position.
bool kkReadStreamBytes(xrchandle<KCStream> stream, std::vector<unsigned char>& bytes);

class kkStreamFile {
public:
    // Copies what is left of `stream` into "<folder>/<file_name>", then puts the stream back at
    // the position it had, so that it can be read again. ok() tells whether the copy was made.
    kkStreamFile(xrchandle<KCStream> stream, const std::string& file_name);
    // Deletes the file and its folder.
    ~kkStreamFile();

    kkStreamFile(const kkStreamFile&) = delete;
    kkStreamFile& operator=(const kkStreamFile&) = delete;

    bool ok() const { return ok_; }
    // The file's full name, narrow and wide.
    const std::string& path() const { return path_; }
    const std::u16string& wide_path() const { return wide_path_; }

private:
    std::string folder_;
    std::string path_;
    std::u16string wide_path_;
    bool ok_ = false;
};
