// The file handle of the file utility library: opening, reading plain or gzip-compressed files,
// writing with byte swapping, reopening the next output section, closing.
#include "jfu/jfu.h"
#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jpg/jpg_path.h"

#include <fcntl.h>
#include <locale.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

namespace {

int g_jfu_channel = 0;
int g_zlib_channel = 0;

// Trace bits of the "jfu" channel.
const unsigned kJfuTraceOpen = 0x1;
const unsigned kJfuTraceLocale = 0x2;

const int kJfuInflateBuffer = 8192;

// Scratch of the byte-swapped writes, shared by all handles; grows, never shrinks.
unsigned char* g_jfu_swap_buffer = nullptr;
size_t g_jfu_swap_capacity = 0;

bool jfu_tracing(unsigned bit) {
    return jpgMonitorBegin(g_jfu_channel, bit) != 0;
}

void jfu_reverse_items(unsigned char* data, size_t total, int size) {
    int item = size == 2 || size == 4 ? size : 8;
    for (size_t at = 0; at + (size_t)item <= total; at += (size_t)item)
        for (int i = 0; i < item / 2; ++i) {
            unsigned char t = data[at + i];
            data[at + i] = data[at + item - 1 - i];
            data[at + item - 1 - i] = t;
        }
}

// Sets up inflation when the stream starts with the gzip magic; otherwise the bytes looked at
// are given back through the pending bytes.
void jfu_prepare_reader(jfuFile* f) {
    int b0 = fgetc(f->stream);
    if (b0 == EOF)
        return;
    int b1 = fgetc(f->stream);
    if (b0 == 0x1f && b1 == 0x8b) {
        z_stream* z = (z_stream*)jpgCalloc(1, sizeof(z_stream));
        if (inflateInit2(z, 16 + MAX_WBITS) != Z_OK) {
            free(z);
            return;
        }
        f->inflater = z;
        f->in_buffer = (unsigned char*)jpgMalloc(kJfuInflateBuffer);
        f->out_buffer = (unsigned char*)jpgMalloc(kJfuInflateBuffer);
        f->in_buffer[0] = 0x1f;
        f->in_buffer[1] = 0x8b;
        z->next_in = f->in_buffer;
        z->avail_in = 2;
        return;
    }
    if (b1 != EOF)
        f->pending[f->pending_count++] = (unsigned char)b1;
    f->pending[f->pending_count++] = (unsigned char)b0;
}

// The next inflated byte, or EOF.
int jfu_inflated_byte(jfuFile* f) {
    z_stream* z = (z_stream*)f->inflater;
    while (f->out_pos >= f->out_len) {
        if (f->inflate_done)
            return EOF;
        if (z->avail_in == 0) {
            size_t n = fread(f->in_buffer, 1, kJfuInflateBuffer, f->stream);
            if (n == 0) {
                f->inflate_done = 1; // truncated member: what was inflated stands
                return EOF;
            }
            z->next_in = f->in_buffer;
            z->avail_in = (uInt)n;
        }
        z->next_out = f->out_buffer;
        z->avail_out = kJfuInflateBuffer;
        int rc = inflate(z, Z_NO_FLUSH);
        f->out_pos = 0;
        f->out_len = (int32_t)(kJfuInflateBuffer - z->avail_out);
        if (rc == Z_STREAM_END) {
            // Another member may follow (sections appended one after the other).
            if (z->avail_in == 0) {
                int c = fgetc(f->stream);
                if (c == EOF) {
                    f->inflate_done = 1;
                    continue;
                }
                f->in_buffer[0] = (unsigned char)c;
                z->next_in = f->in_buffer;
                z->avail_in = 1;
            }
            inflateReset(z);
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            jpgErrorReport(JFU_ERR_INFLATE, 1, "inflate failed %d\n", rc);
            f->inflate_done = 1;
        } else if (rc == Z_BUF_ERROR && f->out_len == 0 && z->avail_in != 0) {
            f->inflate_done = 1; // no progress possible
        }
    }
    return f->out_buffer[f->out_pos++];
}

} // namespace

extern "C" {

void jfuLibraryInit(void) {
    if (g_jfu_channel != 0)
        return;
    jpgInit();
    g_jfu_channel = jpgChannelRegister("jfu");
    jpgChannelSetInfo(g_jfu_channel, "File Utility Library", JPG_VERSION_TEXT, 0, 0);
    g_zlib_channel = jpgChannelRegister("zlib");
    jpgChannelSetInfo(g_zlib_channel, "General purpose compression library", zlibVersion(), 0, 0);
}

void jfuFileSetNumericLocale(jfuFile* file) {
    if (!file || file->saved_locale)
        return;
    const char* current = setlocale(LC_NUMERIC, nullptr);
    if (!current || strcmp(current, "C") == 0)
        return;
    file->saved_locale = jpgStrdup(current);
    setlocale(LC_NUMERIC, "C");
    if (jfu_tracing(kJfuTraceLocale))
        jpgPrintf("Changed numeric locale [%s] -> [%s]\n", file->saved_locale, "C");
}

jfuFile* ijfuFileOpen(const char* path, FILE* stream, int flags) {
    if (!path && !stream)
        return nullptr;
    if (stream) {
        flags |= JFU_CALLER_STREAM;
        if (!path)
            path = "<pipe>";
    }
    if (jfu_tracing(kJfuTraceOpen))
        jpgPrintf("Opening file \"%s\" (%x)\n", path, (unsigned)flags);
    bool text = (flags & JFU_TEXT) != 0;
    FILE* fs = stream;
    void* gz = nullptr;
    if (flags & JFU_WRITE) {
        if (!stream && jpgPathCreate(path, 0) < 0)
            return nullptr;
        if (flags & JFU_COMPRESSED) {
            int fd = stream ? dup(fileno(stream)) : -1;
            if (stream && fd < 0)
                return nullptr;
            gz = stream ? gzdopen(fd, text ? "w" : "wb") : gzopen(path, text ? "w" : "wb");
            if (!gz) {
                if (fd >= 0)
                    close(fd);
                return nullptr;
            }
        } else if (!stream) {
            fs = fopen(path, text ? "w" : "wb");
            if (!fs)
                return nullptr;
        }
    } else if (!stream) {
        fs = fopen(path, text ? "r" : "rb");
        if (!fs)
            return nullptr;
    }
    jfuFile* f = (jfuFile*)jpgCalloc(1, sizeof(jfuFile));
    f->path = jpgStrdup(path);
    f->flags = (uint32_t)flags;
    if (flags & JFU_SWAP_REQUEST)
        f->flags |= JFU_SWAP;
    f->stream = (flags & JFU_WRITE) && gz && !stream ? nullptr : fs;
    f->gz_writer = gz;
    f->line = 1;
    if (fs && !(flags & JFU_WRITE))
        f->start_offset = ftell(fs);
    if (flags & JFU_NEUTRAL_LOCALE)
        jfuFileSetNumericLocale(f);
    if (!(flags & JFU_WRITE) && fs)
        jfu_prepare_reader(f);
    return f;
}

jfuFile* jfuFileOpen(const char* path, FILE* stream, int flags) {
    return ijfuFileOpen(path, stream, (flags & ~JFU_WRITE) | JFU_READ);
}

jfuFile* jfuFileOpenWrite(const char* path, int flags) {
    return ijfuFileOpen(path, nullptr, (flags & ~JFU_READ) | JFU_WRITE);
}

int jfuFileClose(jfuFile* file) {
    if (!file)
        return -1;
    if (jfu_tracing(kJfuTraceOpen))
        jpgPrintf("Closing file \"%s\"\n", file->path);
    int result = 0;
    if (file->gz_writer) {
        if (gzclose((gzFile)file->gz_writer) != Z_OK)
            result = -1;
    }
    if (file->inflater) {
        inflateEnd((z_stream*)file->inflater);
        free(file->inflater);
    }
    if (file->stream && !(file->flags & JFU_CALLER_STREAM)) {
        if (fclose(file->stream) != 0)
            result = -1;
    } else if (file->stream && (file->flags & JFU_WRITE)) {
        fflush(file->stream);
    }
    if (file->saved_locale) {
        setlocale(LC_NUMERIC, file->saved_locale);
        free(file->saved_locale);
    }
    free(file->in_buffer);
    free(file->out_buffer);
    free(file->format_buffer);
    free(file->comment_start);
    free(file->comment_end);
    free(file->text);
    free(file->path);
    free(file);
    return result;
}

int ijfuGetc(jfuFile* file) {
    if (file->pending_count > 0)
        return file->pending[--file->pending_count];
    int c;
    if (file->inflater)
        c = jfu_inflated_byte(file);
    else if (file->stream && !(file->flags & JFU_WRITE))
        c = fgetc(file->stream);
    else
        c = EOF;
    if (c != EOF)
        file->any_read = 1;
    return c;
}

int jfuFileRead(jfuFile* file, int count, int size, void* buffer) {
    if (count <= 0 || size <= 0)
        return 0;
    if (!file || !buffer || (file->flags & JFU_WRITE))
        return -1;
    if ((int64_t)count * size > INT32_MAX)
        return -1;
    size_t total = (size_t)count * (size_t)size;
    unsigned char* out = (unsigned char*)buffer;
    size_t got = 0;
    while (got < total && file->pending_count > 0)
        out[got++] = file->pending[--file->pending_count];
    if (!file->inflater && file->stream) {
        got += fread(out + got, 1, total - got, file->stream);
    } else {
        while (got < total) {
            int c = ijfuGetc(file);
            if (c == EOF)
                break;
            out[got++] = (unsigned char)c;
        }
    }
    if (got > 0)
        file->any_read = 1;
    if (got < total)
        return -1;
    if ((file->flags & JFU_SWAP) && (size == 2 || size == 4 || size == 8))
        jfu_reverse_items(out, total, size);
    return 0;
}

int jfuFileUngetc(jfuFile* file, int byte) {
    if (!file || byte == EOF)
        return -1;
    if (file->pending_count >= JFU_PUSHBACK_MAX)
        return -1;
    if (file->inflater && (file->pending_count >= 1 || !file->any_read))
        return -1;
    file->pending[file->pending_count++] = (unsigned char)byte;
    return 0;
}

int jfuFileWrite(jfuFile* file, int count, int size, const void* data) {
    if (!file || !(file->flags & JFU_WRITE))
        return -1;
    int64_t total64 = (int64_t)count * (int64_t)size;
    if (total64 < 0 || total64 > INT32_MAX)
        return -1;
    if (total64 == 0)
        return 0;
    if (!data)
        return -1;
    size_t total = (size_t)total64;
    const void* out = data;
    if ((file->flags & JFU_SWAP) && size > 1) {
        if (g_jfu_swap_capacity < total) {
            g_jfu_swap_buffer = (unsigned char*)jpgRealloc(g_jfu_swap_buffer, total);
            g_jfu_swap_capacity = total;
        }
        memcpy(g_jfu_swap_buffer, data, total);
        jfu_reverse_items(g_jfu_swap_buffer, total, size);
        out = g_jfu_swap_buffer;
    }
    file->bytes_written += (int64_t)total;
    size_t taken;
    if (file->gz_writer) {
        int n = gzwrite((gzFile)file->gz_writer, out, (unsigned)total);
        taken = n > 0 ? (size_t)n : 0;
    } else if (file->stream) {
        taken = fwrite(out, 1, total, file->stream);
    } else {
        taken = 0;
    }
    if (taken < total) {
        file->bytes_written -= (int64_t)(total - taken);
        return -1;
    }
    return 0;
}

int jfuFileWriteString(jfuFile* file, const char* text) {
    if (!text)
        return -1;
    return jfuFileWrite(file, (int)strlen(text), 1, text);
}

int jfuFilePrintf(jfuFile* file, const char* format, ...) {
    if (!file || !format)
        return -1;
    if (!file->format_buffer)
        file->format_buffer = (char*)jpgMalloc(JFU_FORMAT_BUFFER);
    va_list args;
    va_start(args, format);
    int n = vsnprintf(file->format_buffer, JFU_FORMAT_BUFFER, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    if (n < JFU_FORMAT_BUFFER)
        return jfuFileWrite(file, n, 1, file->format_buffer);
    // Longer output is formatted again into a buffer of its own size: nothing is cut.
    char* big = (char*)jpgMalloc((size_t)n + 1);
    va_start(args, format);
    vsnprintf(big, (size_t)n + 1, format, args);
    va_end(args);
    int result = jfuFileWrite(file, n, 1, big);
    free(big);
    return result;
}

int jfuFileWrite1(jfuFile* file, int value) {
    uint8_t v = (uint8_t)value;
    return jfuFileWrite(file, 1, 1, &v);
}

int jfuFileWrite2(jfuFile* file, int value) {
    uint16_t v = (uint16_t)value;
    return jfuFileWrite(file, 1, 2, &v);
}

int jfuFileWrite4(jfuFile* file, int value) {
    uint32_t v = (uint32_t)value;
    return jfuFileWrite(file, 1, 4, &v);
}

int jfuFileWriteReopen(jfuFile* file, int flags, int64_t offset, int64_t* sizeOut) {
    if (!file)
        return -1;
    if (!(file->flags & JFU_WRITE))
        return jpgErrorReport(JFU_ERR_REOPEN_BAD, 1, "Bad file passed to jfuFileWriteReopen\n");
    bool caller = (file->flags & JFU_CALLER_STREAM) != 0;
    bool text = (file->flags & JFU_TEXT) != 0;
    if (file->gz_writer) {
        gzclose((gzFile)file->gz_writer);
        file->gz_writer = nullptr;
        file->flags &= ~(uint32_t)JFU_COMPRESSED;
    } else if (file->stream) {
        fflush(file->stream);
    }
    if (sizeOut) {
        if (!file->stream) {
            file->stream = fopen(file->path, "rb");
            if (!file->stream)
                return jpgErrorReport(JFU_ERR_REOPEN_SIZE, 1, "Failed to reopen file [%s]\n",
                                      file->path);
        }
        fseek(file->stream, 0, SEEK_END);
        *sizeOut = ftell(file->stream);
    }
    if (!caller && file->stream) {
        fclose(file->stream);
        file->stream = nullptr;
    }
    if (flags & JFU_COMPRESSED) {
        gzFile gz;
        if (caller || offset >= 0) {
            int fd = caller ? dup(fileno(file->stream)) : open(file->path, O_RDWR);
            if (fd < 0)
                return jpgErrorReport(JFU_ERR_REOPEN_FD, 1, "Failed to reopen file [%s]\n",
                                      file->path);
            if (offset >= 0)
                lseek(fd, (off_t)offset, SEEK_SET);
            else
                lseek(fd, 0, SEEK_END);
            gz = gzdopen(fd, text ? "w" : "wb");
            if (!gz)
                close(fd);
        } else {
            gz = gzopen(file->path, text ? "a" : "ab");
        }
        if (!gz)
            return jpgErrorReport(JFU_ERR_REOPEN_GZ, 1, "Failed to reopen file [%s]\n", file->path);
        file->gz_writer = gz;
        file->flags |= JFU_COMPRESSED;
        return 0;
    }
    if (caller) {
        if (offset >= 0)
            fseek(file->stream, (long)offset, SEEK_SET);
        else
            fseek(file->stream, 0, SEEK_END);
        return 0;
    }
    file->stream = fopen(file->path, text ? "r+" : "rb+");
    if (!file->stream)
        return jpgErrorReport(JFU_ERR_REOPEN_UPDATE, 1, "Failed to reopen file [%s]\n", file->path);
    if (offset >= 0)
        fseek(file->stream, (long)offset, SEEK_SET);
    else
        fseek(file->stream, 0, SEEK_END);
    return 0;
}

void ijfuTextClear(jfuFile* file) {
    if (!file->text) {
        file->text_capacity = JFU_TEXT_START;
        file->text = (char*)jpgMalloc((size_t)file->text_capacity + 1);
    }
    file->text_length = 0;
    file->text[0] = '\0';
}

void ijfuTextAdd(jfuFile* file, int byte) {
    if (!file->text)
        ijfuTextClear(file);
    if (file->text_length >= file->text_capacity) {
        file->text_capacity += JFU_TEXT_GROWTH;
        file->text = (char*)jpgRealloc(file->text, (size_t)file->text_capacity + 1);
    }
    file->text[file->text_length++] = (char)byte;
    file->text[file->text_length] = '\0';
}

} // extern "C"
