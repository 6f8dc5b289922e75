// File-reader plug-ins: what the session knows of each, and the scan that finds them.
#include <zk/KQPlugInfo_i.h>

#include <zk/KQPlugStream_i.h>

#include <qb/kexceptions.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/xar.h>

#include <cstring>
#include <string>

namespace {

// The identity plug-in modules answer to, named in reports of their look-ups.
constexpr char16_t kQPlugScanIdentity[] = u"qPlug";
// No plug-in declares the type of the file to open, even after a rescan.
constexpr int32_t kQPlugNoPlugin = 10031;
// The value a caller passes for "no second text".
const char* const kQPlugNullMarker = reinterpret_cast<const char*>(1);
// The library's own modules: a plug-in folder may hold them, but they are never plug-ins.
constexpr const char* kQPlugOwnModules[] = {"quarnel50.dll", "quarnel_jni50.dll",
                                            "quarnel_com50.dll", "quarnel50md.dll"};

using qplug_version_fn = int (*)(int32_t* version);
using qplug_identity_fn = int (*)(const char** identity);
using qplug_types_fn = int (*)(const char* const** types);
using qplug_stream_fn = int (*)(int32_t kind, const char* file, const char* second, void** out);

template <class F>
F qplug_scan_function(dll_module* module, const char* name) {
    tal_func fn = nullptr;
    if (module == nullptr || dll_get_func_ptr(module, kQPlugScanIdentity, name, &fn) == 0)
        return nullptr;
    return reinterpret_cast<F>(fn);
}

bool qplug_is_own_module(const char* leaf) {
    for (const char* own : kQPlugOwnModules) {
        char mapped[TFA_LINE_MAX];
        if (dll_map_name(own, mapped, sizeof mapped) == QB_PATH_OK &&
            std::strcmp(leaf, mapped) == 0)
            return true;
    }
    return false;
}

} // namespace

KQPlugInfo_i::KQPlugInfo_i(dll_module* module, const xstring& folder, const char* path,
                           int32_t version) {
    if (auto types = qplug_scan_function<qplug_types_fn>(module, "qGetSupportedFiletypes")) {
        const char* const* list = nullptr;
        if (types(&list) == 0) {
            file_types_ = xrchandle<xstringsequence>(new xstringsequence());
            for (int32_t i = 0; list != nullptr && list[i] != nullptr; ++i)
                file_types_->Append(xstring(list[i]));
        }
    }
    if (auto identity = qplug_scan_function<qplug_identity_fn>(module, "qGetIdentity")) {
        const char* text = nullptr;
        if (identity(&text) == 0 && text != nullptr)
            identity_ = xstring(text);
    }
    folder_ = folder;
    version_ = version;
    if (path != nullptr && std::strlen(path) <= kkQPlugPathMax)
        location_ = path;
}

xstring KQPlugInfo_i::GetLocation() {
    return xstring(location_.c_str());
}

int32_t KQPlugInfo_i::GetProtocolVersion() {
    return version_;
}

xstring KQPlugInfo_i::GetIdentity() {
    return identity_;
}

xrchandle<xstringsequence> KQPlugInfo_i::GetFileTypes() {
    return file_types_;
}

bool KQPlugInfo_i::DeclaresType(const char* type) const {
    if (file_types_.IsNull() || type == nullptr)
        return false;
    const int32_t count = file_types_->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const xstring declared = file_types_->Get(i);
        if (!declared.isNull() && std::strcmp(declared.c_str(), type) == 0)
            return true;
    }
    return false;
}

KQPlugStream_i* KQPlugInfo_i::OpenStream(const char* file, const char* second, int32_t kind) {
    if (location_.empty())
        return nullptr;
    dll_module* module = nullptr;
    if (dll_load(location_.c_str(), &module, DLL_LOAD_NOW) == 0)
        return nullptr;
    if (second == kQPlugNullMarker)
        second = nullptr;
    void* stream = nullptr;
    int status = 1;
    if (auto open = qplug_scan_function<qplug_stream_fn>(module, "qGetStream"))
        status = open(kind, file, second, &stream);
    KQPlugStream_i* result = nullptr;
    if (status == 0 && stream != nullptr)
        result = new KQPlugStream_i(xrchandle<KQPlugInfo>(this), file, second, kind, stream);
    // The stream loads the module again for itself; this load served the opening only.
    dll_unload(module, kQPlugScanIdentity);
    return result;
}

int32_t kkQPlugProtocolVersion(dll_module* module, int32_t* version) {
    auto ask = qplug_scan_function<qplug_version_fn>(module, "qGetProtocolVersion");
    if (ask == nullptr)
        return 1;
    return ask(version);
}

void kkScanPlugins(kkQPlugState& state, xrchandle<xstringsequence> folders) {
    if (folders.IsNull())
        return;
    if (state.infos.IsNull())
        state.infos = xrchandle<KQPlugInfoList>(KQPlugInfoList::create());
    const int32_t count = folders->GetCount();
    for (int32_t f = 0; f < count; ++f) {
        const xstring folder = folders->Get(f);
        if (folder.isNull())
            continue;
        tal_file* record = tfa_alloc_tal_file();
        if (tfa_parse_to_tal_file(record, folder.c_str()) != TFA_OK ||
            (tfa_is_dir(record) == 0 && tfa_access(record, TFA_ACCESS_READ) == 0)) {
            tfa_dispose(record);
            continue;
        }
        tal_file** entries = nullptr;
        if (tfa_scandir_simple(record, u"*.dll", TFA_SCAN_FILES | TFA_SCAN_SORTED, &entries) !=
            TFA_OK)
            entries = nullptr;
        tfa_dispose(record);
        const int32_t files = entries != nullptr ? xar_count(&entries) : 0;
        for (int32_t i = 0; i < files; ++i) {
            char leaf[TFA_PATH_MAX + 1];
            char path[TFA_PATH_MAX + 1];
            if (tfa_get_file_name(entries[i], TFA_FORM_FILE_NAME, leaf, sizeof leaf) != TFA_OK ||
                qplug_is_own_module(leaf) ||
                tfa_get_file_name(entries[i], TFA_FORM_FULL_NAME, path, sizeof path) != TFA_OK ||
                !state.scanned.insert(path).second)
                continue;
            dll_module* module = nullptr;
            if (dll_load(path, &module, DLL_LOAD_NOW) == 0)
                continue;
            int32_t version = -1;
            if (kkQPlugProtocolVersion(module, &version) == 0 && version >= 0) {
                xrchandle<KQPlugInfo> info(new KQPlugInfo_i(module, folder, path, version));
                state.infos->Append(info);
            }
            dll_unload(module, kQPlugScanIdentity);
        }
        for (int32_t i = 0; i < files; ++i)
            tfa_dispose(entries[i]);
        if (entries != nullptr)
            xar_free(&entries);
    }
}

xrchandle<KQPlugInfoList> kkFindQPlugsForType(kkQPlugState& state, const char* type) {
    xrchandle<KQPlugInfoList> found(KQPlugInfoList::create());
    if (state.infos.IsNull())
        return found;
    const int32_t count = state.infos->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        xrchandle<KQPlugInfo> info = state.infos->Get(i);
        auto* own = dynamic_cast<KQPlugInfo_i*>(info.GetPtr());
        if (own == nullptr || !own->DeclaresType(type))
            continue;
        dll_module* module = nullptr;
        const xstring location = own->GetLocation();
        if (dll_load(location.c_str(), &module, DLL_LOAD_NOW) == 0)
            continue;
        dll_unload(module, kQPlugScanIdentity);
        found->Append(info);
    }
    return found;
}

void kkSetQPlugFolders(kkQPlugState& state, xrchandle<xstringsequence> folders) {
    state.infos = xrchandle<KQPlugInfoList>(KQPlugInfoList::create());
    state.folders = folders;
    state.scanned.clear();
    kkScanPlugins(state, folders);
}

xrchandle<KQPlugStream> kkOpenQPlugStream(kkQPlugState& state, const char* file, const char* second,
                                          int32_t kind) {
    if (file == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    const std::u16string wide_room(std::strlen(file) + 1, u'\0');
    std::u16string wide = wide_room;
    strtows(file, wide.data(), wide.size());
    std::u16string extension = wide_room;
    char type[TFA_PATH_MAX + 1] = "";
    if (parse_filename_buffer(wide.c_str(), nullptr, nullptr, extension.data(), extension.size()) ==
        TFA_OK)
        wstostr(extension.c_str(), type, sizeof type);
    xrchandle<KQPlugInfoList> candidates = kkFindQPlugsForType(state, type);
    if (candidates->GetCount() == 0) {
        kkScanPlugins(state, state.folders);
        candidates = kkFindQPlugsForType(state, type);
        if (candidates->GetCount() == 0)
            ThrowKernelError(kQPlugNoPlugin);
    }
    const int32_t count = candidates->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        auto* own = dynamic_cast<KQPlugInfo_i*>(candidates->Get(i).GetPtr());
        if (own == nullptr)
            continue;
        if (KQPlugStream_i* stream = own->OpenStream(file, second, kind))
            return xrchandle<KQPlugStream>(stream);
    }
    return xrchandle<KQPlugStream>();
}
