// Open file records: opening by name or record, line, character and block reads, writers,
// positions, close and dispose.
#include "tfa_internal.h"

#include <qb/format.h>
#include <qb/report.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "r", "w" or "a", then at most one each of "+", "b" and "t". Anything else is refused rather
// than handed to the C library, whose extensions change what an open does.
bool parse_mode(const char* mode, bool& reading, bool& binary) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a'))
        return false;
    bool plus = false, b = false, t = false;
    for (const char* c = mode + 1; *c != '\0'; ++c) {
        bool* seen = *c == '+' ? &plus : *c == 'b' ? &b : *c == 't' ? &t : nullptr;
        if (seen == nullptr || *seen)
            return false;
        *seen = true;
    }
    if (b && t)
        return false;
    reading = mode[0] == 'r';
    binary = b;
    return true;
}

bool is_open(const tal_file* file, const char* routine) {
    if (file == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return false;
    }
    if (file->stream == nullptr) {
        dbg_err_crash(routine, "%s is not open", qb_tfa::full_name(*file).c_str());
        return false;
    }
    return true;
}

// One character, with CRLF read as LF in text mode.
int read_char(tal_file& file) {
    int c = std::getc(file.stream);
    if (c == '\r' && !file.binary) {
        int next = std::getc(file.stream);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, file.stream);
    }
    return c;
}

tal_file* open_named(const std::string& name, const char* mode, int32_t version) {
    tal_file* record = new tal_file();
    if (qb_tfa::parse_path(*record, name.c_str()) != TFA_OK ||
        tfa_fopen(record, version, mode) != TFA_OK) {
        delete record;
        return nullptr;
    }
    return record;
}

} // namespace

extern "C" {

int tfa_fopen(tal_file* record, int32_t version, const char* mode) {
    bool reading = false, binary = false;
    if (record == nullptr || !parse_mode(mode, reading, binary) || version < 0) {
        dbg_err_crash("tfa_fopen",
                      record == nullptr ? "NULL pointer" : "bad mode \"%s\" or version %d",
                      mode != nullptr ? mode : "(null)", version);
        return TFA_BAD_ARG;
    }
    if (record->stream != nullptr || record->location != TFA_LOC_UNI) {
        dbg_err_crash("tfa_fopen", "%s is open or not in the file system",
                      qb_tfa::full_name(*record).c_str());
        return TFA_BAD_ARG;
    }
    tal_file target = *record;
    if (version > 0 && tfa_put_version(&target, version) != TFA_OK)
        return TFA_BAD_ARG;
    // Reading a name that is not on disk finds its newest version ("part.prt" -> "part.prt.3").
    if (version == 0 && reading && target.version == 0 &&
        ::access(qb_tfa::full_name(target).c_str(), F_OK) != 0) {
        int32_t latest = 0;
        if (qb_tfa::latest_version(target, latest) == TFA_OK)
            target.version = latest;
    }
    std::string path = qb_tfa::full_name(target);
    // "e": the descriptor is not inherited by programs the process starts.
    std::string os_mode = std::string(mode) + "e";
    FILE* stream = std::fopen(path.c_str(), os_mode.c_str());
    if (stream == nullptr)
        return TFA_FAILED;
    struct stat info;
    if (::fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return TFA_FAILED;
    }
    record->version = target.version;
    record->stream = stream;
    record->binary = binary;
    return TFA_OK;
}

tal_file* tfa_kdm_fopen(const char* name, const char* mode) {
    return tfa_fopen_file_vers(name, mode, 0);
}

tal_file* tfa_fopen_file_vers(const char* name, const char* mode, int32_t version) {
    if (name == nullptr) {
        dbg_err_crash("tfa_fopen_file_vers", "NULL pointer");
        return nullptr;
    }
    return open_named(name, mode, version);
}

tal_file* tfa_fopen_wfile(const char16_t* name, const char* mode) {
    return tfa_fopen_wfile_vers(name, mode, 0);
}

tal_file* tfa_fopen_wfile_vers(const char16_t* name, const char* mode, int32_t version) {
    std::string narrow;
    if (!qb_tfa::wide_to_utf8(name, narrow)) {
        dbg_err_crash("tfa_fopen_wfile_vers", "NULL pointer");
        return nullptr;
    }
    return open_named(narrow, mode, version);
}

int tfa_put_encode(tal_file* record, int32_t code) {
    if (record == nullptr || (code != TFA_ENCODE_RAW && code != TFA_ENCODE_UTF8)) {
        dbg_err_crash("tfa_put_encode", record == nullptr ? "NULL pointer" : "unknown encoding %d",
                      code);
        return TFA_BAD_ARG;
    }
    record->encoding = code;
    return TFA_OK;
}

int tfa_fgets(tal_file* file, char* line, int32_t size) {
    if (!is_open(file, "tfa_fgets"))
        return TFA_BAD_ARG;
    if (line == nullptr || size < 2) {
        dbg_err_crash("tfa_fgets", "no room for a line (%d bytes)", size);
        return TFA_BAD_ARG;
    }
    int32_t limit = size - 1 < TFA_LINE_MAX ? size - 1 : TFA_LINE_MAX;
    int32_t count = 0;
    while (count < limit) {
        int c = read_char(*file);
        if (c == EOF)
            break;
        line[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[count] = '\0';
    if (count > 0)
        return TFA_OK;
    return std::ferror(file->stream) ? TFA_FAILED : TFA_EOF;
}

int tfa_fgetc(tal_file* file) {
    if (!is_open(file, "tfa_fgetc"))
        return EOF;
    return read_char(*file);
}

int tfa_read_file(tal_file* file, int64_t count, int64_t* read_count, void* buffer) {
    if (read_count != nullptr)
        *read_count = 0;
    if (!is_open(file, "tfa_read_file"))
        return TFA_BAD_ARG;
    if (read_count == nullptr || count < 0 || (count > 0 && buffer == nullptr)) {
        dbg_err_crash("tfa_read_file", "bad buffer or count %lld", static_cast<long long>(count));
        return TFA_BAD_ARG;
    }
    if (count == 0)
        return TFA_OK;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), file->stream);
    *read_count = static_cast<int64_t>(got);
    if (got > 0)
        return TFA_OK;
    return std::ferror(file->stream) ? TFA_FAILED : TFA_EOF;
}

int64_t tfa_write_file(tal_file* file, int64_t count, const void* data) {
    if (!is_open(file, "tfa_write_file"))
        return -1;
    if (count < 0 || (count > 0 && data == nullptr)) {
        dbg_err_crash("tfa_write_file", "bad data or count %lld", static_cast<long long>(count));
        return -1;
    }
    if (count == 0)
        return 0;
    size_t written = std::fwrite(data, 1, static_cast<size_t>(count), file->stream);
    return written == static_cast<size_t>(count) ? static_cast<int64_t>(written) : -1;
}

int tfa_fputs(tal_file* file, const char* text) {
    if (text == nullptr) {
        dbg_err_crash("tfa_fputs", "NULL pointer");
        return -1;
    }
    return static_cast<int>(tfa_write_file(file, static_cast<int64_t>(std::strlen(text)), text));
}

int tfa_fputws(tal_file* file, const char16_t* text) {
    std::string narrow;
    if (!qb_tfa::wide_to_utf8(text, narrow)) {
        dbg_err_crash("tfa_fputws", "NULL pointer");
        return -1;
    }
    return static_cast<int>(
        tfa_write_file(file, static_cast<int64_t>(narrow.size()), narrow.data()));
}

int tfa_fputc(tal_file* file, int c) {
    char byte = static_cast<char>(c);
    return static_cast<int>(tfa_write_file(file, 1, &byte));
}

int tfa_fprintf(tal_file* file, const char* format, ...) {
    if (!is_open(file, "tfa_fprintf"))
        return -1;
    va_list args;
    va_start(args, format);
    int written = btk_vfprintf(file->stream, format, args);
    va_end(args);
    return written;
}

int64_t tfa_get_file_size(tal_file* file) {
    if (!is_open(file, "tfa_get_file_size"))
        return -1;
    struct stat info;
    if (std::fflush(file->stream) != 0 || ::fstat(fileno(file->stream), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

int64_t tfa_get_file_position(tal_file* file) {
    if (!is_open(file, "tfa_get_file_position"))
        return -1;
    return static_cast<int64_t>(::ftello(file->stream));
}

int tfa_set_file_position(tal_file* file, int64_t position) {
    if (!is_open(file, "tfa_set_file_position"))
        return TFA_BAD_ARG;
    if (position < 0) {
        dbg_err_crash("tfa_set_file_position", "negative position %lld",
                      static_cast<long long>(position));
        return TFA_BAD_ARG;
    }
    return ::fseeko(file->stream, static_cast<off_t>(position), SEEK_SET) == 0 ? TFA_OK
                                                                               : TFA_FAILED;
}

int tfa_close(tal_file* file) {
    if (file == nullptr) {
        dbg_err_crash("tfa_close", "NULL pointer");
        return TFA_BAD_ARG;
    }
    if (file->stream == nullptr)
        return TFA_OK;
    if (file->is_stdout)
        return std::fflush(file->stream) == 0 ? TFA_OK : TFA_FAILED;
    // Data still buffered is written now; a failure here means the file is incomplete.
    int closed = std::fclose(file->stream);
    file->stream = nullptr;
    if (closed != 0) {
        dbg_err_syserr("tfa_close", "%s was not written whole: %s",
                       qb_tfa::full_name(*file).c_str(), std::strerror(errno));
        return TFA_FAILED;
    }
    return TFA_OK;
}

int tfa_dispose(tal_file* file) {
    if (file == nullptr)
        return TFA_OK;
    int status = tfa_close(file);
    if (!file->is_stdout)
        delete file;
    return status;
}

tal_file* tfa_get_stdout(void) {
    static tal_file* standard_output = [] {
        tal_file* record = new tal_file();
        record->name = "stdout";
        record->stream = stdout;
        record->is_stdout = true;
        return record;
    }();
    return standard_output;
}

} // extern "C"
