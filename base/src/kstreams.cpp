// File streams over the base library's file access, stream factories and the stream copy.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb/tfa.h>

#include <limits>

namespace {

// A client stream of the library's own over one open file. Closing it (DoClose or its
// destruction) closes the file; a closed stream reads nothing and refuses writes and moves.
class kkFileStream final : public KCCommon_i, public virtual KCStream {
public:
    explicit kkFileStream(tal_file* file) : file_(file) {}
    ~kkFileStream() override { tfa_dispose(file_); }

    // Fills the buffer from its start with up to `count` bytes (no more than its room) and sets
    // its count to the number delivered: 0 at the end of the file.
    void Read(xrchandle<KByteBuffer> buffer, int32_t count) override {
        if (buffer.IsNull())
            ThrowInvalidArg(1, KX_ARG_NULL);
        int32_t wanted = count < buffer->size ? count : buffer->size;
        int64_t delivered = 0;
        if (file_ != nullptr && wanted > 0 && buffer->bytes != nullptr &&
            tfa_read_file(file_, wanted, &delivered, buffer->bytes) != TFA_OK)
            delivered = 0;
        buffer->SetCount(static_cast<int32_t>(delivered));
    }

    // Writes the buffer's count of bytes; a count outside the buffer's room is refused.
    unsigned char Write(xrchandle<KByteBuffer> buffer) override {
        if (buffer.IsNull())
            ThrowInvalidArg(1, KX_ARG_NULL);
        int32_t count = buffer->count;
        if (file_ == nullptr || count < 0 || count > buffer->size)
            return 0;
        if (count == 0)
            return 1;
        if (buffer->bytes == nullptr)
            return 0;
        return tfa_write_file(file_, count, buffer->bytes) == count ? 1 : 0;
    }

    // The position from the start; -1 when closed or beyond what an int holds.
    int32_t GetPos() override {
        if (file_ == nullptr)
            return -1;
        int64_t position = tfa_get_file_position(file_);
        if (position < 0 || position > std::numeric_limits<int32_t>::max())
            return -1;
        return static_cast<int32_t>(position);
    }

    unsigned char SetPos(int32_t position) override {
        if (file_ == nullptr || position < 0)
            return 0;
        return tfa_set_file_position(file_, position) == TFA_OK ? 1 : 0;
    }

    unsigned char DoClose() override {
        if (file_ == nullptr)
            return 0;
        int status = tfa_dispose(file_);
        file_ = nullptr;
        return status == TFA_OK ? 1 : 0;
    }

private:
    tal_file* file_;
};

xrchandle<KCStream> open_file_stream(const char* path, const char* mode) {
    if (path == nullptr || *path == '\0')
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    tal_file* file = tfa_kdm_fopen(path, mode);
    if (file == nullptr)
        return xrchandle<KCStream>();
    return xrchandle<KCStream>(new kkFileStream(file));
}

} // namespace

xrchandle<KCStream> kkBaseCommonFuncs::CreateFileStreamEx(const char* path, int32_t /*flag*/) {
    return open_file_stream(path, "wb");
}

xrchandle<KCStream> kkBaseCommonFuncs::OpenFileStreamEx(const char* path) {
    return open_file_stream(path, "rb");
}

xrchandle<KCStreamFactory> kkBaseCommonFuncs::GetStreamFactory(const char* name) {
    if (name == nullptr)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    return xrchandle<KCStreamFactory>();
}

unsigned char kkBaseCommonFuncs::CopyStream(xrchandle<KCStream> source,
                                            xrchandle<KCStream> target) {
    if (source.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (target.IsNull())
        ThrowInvalidArg(2, KX_ARG_NULL);
    unsigned char block[kkStreamCopySize];
    xrchandle<KByteBuffer> buffer = CreateByteBuffer(block, kkStreamCopySize, 0);
    source->Read(buffer, kkStreamCopySize);
    while (buffer->GetCount() > 0) {
        if (target->Write(buffer) == 0)
            return 0;
        source->Read(buffer, kkStreamCopySize);
    }
    return 1;
}
