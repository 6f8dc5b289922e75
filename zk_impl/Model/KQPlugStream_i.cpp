// The plug-in stream over a plug-in module's own stream functions.
#include <zk/KQPlugStream_i.h>

#include <journal/KQPlugStream_j.h>

#include <qb/KByteBuffer.h>
#include <qb/kexceptions.h>

#include <string>

namespace {

// The identity plug-in modules answer to, named in reports of their look-ups.
constexpr char16_t kQPlugIdentity[] = u"qPlug";

using qplug_time_fn = int (*)(int32_t kind, const char* file, const char* second, int32_t* time);
using qplug_key_fn = int (*)(int32_t kind, const char* file, const char* second, int32_t key[4]);

template <class F>
F qplug_function(dll_module* module, const char* name) {
    tal_func fn = nullptr;
    if (module == nullptr || dll_get_func_ptr(module, kQPlugIdentity, name, &fn) == 0)
        return nullptr;
    return reinterpret_cast<F>(fn);
}

} // namespace

KQPlugStream_i::KQPlugStream_i() = default;

KQPlugStream_i::KQPlugStream_i(xrchandle<KQPlugInfo> info, const char* file, const char* second,
                               int32_t kind, void* stream)
    : info_(info), kind_(kind), stream_(stream) {
    if (!info_.IsNull()) {
        const std::string location = info_->GetLocation().c_str();
        if (!location.empty() && dll_load(location.c_str(), &module_, DLL_LOAD_NOW) == 0)
            module_ = nullptr;
    }
    if (auto time = qplug_function<qplug_time_fn>(module_, "qGetLastModifiedTime")) {
        int32_t value = 0;
        if (time(kind, file, second, &value) == 0)
            last_modified_ = value;
    }
    if (auto key = qplug_function<qplug_key_fn>(module_, "qGetVersionKey")) {
        int32_t words[4] = {0, 0, 0, 0};
        if (key(kind, file, second, words) == 0) {
            version_key_ = xrchandle<xintsequence>(xintsequence::create());
            for (int32_t word : words)
                if (word != 0)
                    version_key_->Append(word);
        }
    }
    read_ = qplug_function<read_fn>(module_, "qStreamRead");
    get_pos_ = qplug_function<get_pos_fn>(module_, "qStreamGetPos");
    set_pos_ = qplug_function<set_pos_fn>(module_, "qStreamSetPos");
    delete_ = qplug_function<delete_fn>(module_, "qStreamDelete");
}

KQPlugStream_i::~KQPlugStream_i() {
    DoClose();
    read_ = nullptr;
    get_pos_ = nullptr;
    set_pos_ = nullptr;
    delete_ = nullptr;
}

xrchandle<KQPlugInfo> KQPlugStream_i::GetQPlugInfo() {
    return info_;
}

int32_t KQPlugStream_i::GetLastModifiedTime() {
    return last_modified_;
}

xrchandle<xintsequence> KQPlugStream_i::GetVersionKey() {
    return version_key_;
}

bool KQPlugStream_i::IsNeutralData() {
    return kind_ == kkQPlugNeutralData;
}

void KQPlugStream_i::Read(xrchandle<KByteBuffer> buffer, int32_t count) {
    if (buffer.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    const int32_t wanted = count < buffer->size ? count : buffer->size;
    int32_t delivered = 0;
    if (stream_ == nullptr || read_ == nullptr || wanted <= 0 || buffer->bytes == nullptr ||
        read_(stream_, buffer->bytes, wanted, &delivered) != 0 || delivered < 0 ||
        delivered > wanted)
        delivered = 0;
    buffer->SetCount(delivered);
}

unsigned char KQPlugStream_i::Write(xrchandle<KByteBuffer> /*buffer*/) {
    return 1;
}

int32_t KQPlugStream_i::GetPos() {
    int32_t position = -1;
    if (stream_ == nullptr || get_pos_ == nullptr || get_pos_(stream_, &position) != 0)
        return -1;
    return position;
}

unsigned char KQPlugStream_i::SetPos(int32_t position) {
    if (stream_ == nullptr || set_pos_ == nullptr)
        return 0;
    set_pos_(stream_, position);
    return 1;
}

unsigned char KQPlugStream_i::DoClose() {
    if (stream_ == nullptr)
        return 0;
    if (delete_ != nullptr)
        delete_(stream_);
    stream_ = nullptr;
    return 1;
}

xobject* KQPlugStream_i::kkGetJournalProxy() {
    if (journal_proxy == nullptr) {
        // The proxy holds this object; this object keeps the proxy without a reference, and the
        // proxy forgets itself here as it goes.
        auto* proxy = new KQPlugStream_j(xrcunihandle<xobject>(static_cast<KCCommon_i*>(this)));
        journal_proxy = static_cast<KQPlugStream*>(proxy);
    }
    return journal_proxy;
}
