// File streams over the base library's file access, the folder stream factory and the stream
// copy.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb/kwrap.h>
#include <qb/tfa.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "tfa_internal.h"

namespace {

// The journal forms of the streams and factories below: the base library's recording wrappers,
// which hold the object and write each call into the journal. Registered for their interfaces'
// type records (the records these objects answer) once the first of them is made.
xobject* kstreams_make_stream_proxy(xobject* implementation) {
    return new KCStream_j(xrcunihandle<xobject>(implementation));
}

xobject* kstreams_make_factory_proxy(xobject* implementation) {
    return new KCStreamFactory_j(xrcunihandle<xobject>(implementation));
}

void kstreams_register_proxy_makers() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        kkSetJournalProxyMaker(KCStream::getClassRtti(), &kstreams_make_stream_proxy);
        kkSetJournalProxyMaker(KCStreamFactory::getClassRtti(), &kstreams_make_factory_proxy);
    });
}

// A client stream of the library's own over one open file. Closing it (DoClose or its
// destruction) closes the file; a closed stream reads nothing and refuses writes and moves.
class kkFileStream final : public KCCommon_i, public virtual KCStream {
public:
    explicit kkFileStream(tal_file* file) : file_(file) { kstreams_register_proxy_makers(); }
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

xrchandle<KCStream> stream_over(tal_file* file) {
    if (file == nullptr)
        return xrchandle<KCStream>();
    return xrchandle<KCStream>(new kkFileStream(file));
}

xrchandle<KCStream> open_file_stream(const char* path, const char* mode) {
    if (path == nullptr || *path == '\0')
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    return stream_over(tfa_kdm_fopen(path, mode));
}

// The stream kinds of models and the model type whose file extension each kind's files carry.
// The accelerators have no extension of their own here: their names are taken as given.
constexpr int32_t k_stream_kind_types[] = {TFA_MODEL_PART, TFA_MODEL_ASSEMBLY, -1, -1};
constexpr int32_t k_stream_kind_count = 4;

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` ends with "." and `extension`, letters compared without case.
bool ends_with_extension(const std::string& name, const char* extension) {
    size_t length = std::strlen(extension);
    if (name.size() < length + 2 || name[name.size() - length - 1] != '.')
        return false;
    for (size_t i = 0; i < length; ++i)
        if (lower_ascii(name[name.size() - length + i]) != lower_ascii(extension[i]))
            return false;
    return true;
}

// A factory's file name must stay inside its folder: no separator, and neither "." nor "..".
std::string leaf_name_of(const char* name) {
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0 || std::strpbrk(name, "/\\") != nullptr)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    return name;
}

// A stream factory over the files of one folder, kept as an absolute name so that a later
// change of the current folder does not move it.
class kkFolderStreamFactory final : public KCCommon_i, public virtual KCStreamFactory {
public:
    explicit kkFolderStreamFactory(std::string folder) : folder_(std::move(folder)) {
        kstreams_register_proxy_makers();
    }

    xrchandle<KCStream> OpenStream(const char* name, int32_t kind, int32_t version) override {
        std::string leaf = leaf_name_of(name);
        if (kind < 0 || kind >= k_stream_kind_count)
            ThrowInvalidArg(2, KX_ARG_OUT_OF_RANGE);
        if (version != -1 && version < 1)
            ThrowInvalidArg(3, KX_ARG_OUT_OF_RANGE);
        const char* extension = type_to_extension(k_stream_kind_types[kind]);
        if (*extension != '\0' && !ends_with_extension(leaf, extension))
            leaf = leaf + "." + extension;
        // Version 0 of the file layer is the name as given, or its newest version when only
        // versioned files are there.
        return stream_over(
            tfa_fopen_file_vers(path_of(leaf).c_str(), "rb", version > 0 ? version : 0));
    }

    xrchandle<KCStream> CreateStream(const char* name, int32_t flag) override {
        std::string leaf = leaf_name_of(name);
        return kkBaseCommonFuncs::CreateFileStreamEx(path_of(leaf).c_str(), flag);
    }

private:
    std::string path_of(const std::string& leaf) const {
        return folder_ == "/" ? "/" + leaf : folder_ + "/" + leaf;
    }

    std::string folder_;
};

// The absolute name of the folder `directory`; invalid argument 1 when it names none.
std::string existing_folder(const char* directory) {
    if (directory == nullptr)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    const std::string text = qb_tfa::slash_path(directory, true);
    if (text.empty())
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    if (text == "/")
        return text;
    tal_file* record = tfa_alloc_tal_file();
    char full[TFA_PATH_MAX + 1];
    bool found = tfa_parse_to_tal_file(record, text.c_str()) == TFA_OK &&
                 tfa_make_absolute_path(record) == TFA_OK && tfa_is_dir(record) != 0 &&
                 tfa_get_full_name(record, full, sizeof full) == TFA_OK;
    tfa_dispose(record);
    if (!found)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    return full;
}

} // namespace

xrchandle<KCStream> kkBaseCommonFuncs::CreateFileStreamEx(const char* path, int32_t /*flag*/) {
    return open_file_stream(path, "wb");
}

xrchandle<KCStream> kkBaseCommonFuncs::OpenFileStreamEx(const char* path) {
    return open_file_stream(path, "rb");
}

xrchandle<KCStreamFactory> kkBaseCommonFuncs::GetStreamFactory(const char* directory) {
    return xrchandle<KCStreamFactory>(new kkFolderStreamFactory(existing_folder(directory)));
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
