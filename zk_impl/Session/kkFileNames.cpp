// File names of the interface layer and file-to-stream copies (kkFileNames.h).
#include <zk/kkFileNames.h>

#include <zk/KSession_i.h>
#include <zk/kkMonitorList.h>
#include <zk/kkUniqueName.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/KByteBuffer.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kktempfile.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <quarnel/KItem.h>
#include <store/name_list.h>
#include <store/part.h>
#include <xml/pobj.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t kNamesCounterLimit = 1000;
constexpr size_t kNamesTempStemLength = 28;
constexpr size_t kNamesBaseNameMax = 31;
constexpr int32_t kNamesNoName = 100;
constexpr int32_t kNamesNoFileStream = 10042;
constexpr int32_t kNamesTypeAssembly = 1;
constexpr int32_t kNamesTypePart = 2;

// A parsed file record, disposed of with the holder.
struct knames_record {
    tal_file* file = tfa_alloc_tal_file();
    ~knames_record() { tfa_dispose(file); }
    knames_record() = default;
    knames_record(const knames_record&) = delete;
    knames_record& operator=(const knames_record&) = delete;
};

bool knames_put(const std::string& text, char* out, size_t capacity) {
    if (out == nullptr || text.size() + 1 > capacity)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Folder, name and extension of a narrow path; false when it does not split.
bool knames_split(const char* path, std::string& folder, std::string& name, std::string& ext) {
    if (path == nullptr || path[0] == 0)
        return false;
    const size_t room = std::strlen(path) + 1;
    std::string f(room, '\0'), n(room, '\0'), e(room, '\0');
    int32_t version = 0;
    if (tfa_parse_to_components(path, f.data(), room, n.data(), room, e.data(), room, &version) !=
        TFA_OK)
        return false;
    folder = f.c_str();
    name = n.c_str();
    ext = e.c_str();
    return true;
}

bool knames_in_list(int32_t list, const std::string& name) {
    if (list < 0)
        return false;
    std::u16string wide(name.size() + 1, u'\0');
    strtows(name.c_str(), wide.data(), wide.size());
    return get_name_list_id(list, wide.c_str()) >= 0;
}

xrchandle<KCStream> knames_create_stream(const char* name) {
    if (KSession_i* session = kkGetSession_i())
        return session->CreateFileStream(name, true);
    return kkBaseCommonFuncs::CreateFileStreamEx(name, 1);
}

xrchandle<KCStream> knames_open_stream(const char* name) {
    if (KSession_i* session = kkGetSession_i())
        return session->OpenFileStream(name);
    return kkBaseCommonFuncs::OpenFileStreamEx(name);
}

// The name to open: `name` itself, or its absolute form with `absolute`.
std::string knames_resolve(const char* name, bool absolute) {
    if (name == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (!absolute)
        return name;
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (!kkGetFullFileName(name, full.data(), full.size(), false))
        ThrowKernelError(kNamesNoFileStream);
    return full.c_str();
}

// The model's user name, lower-cased: the host's own name for it ("get_model_user_name", whose
// default is the name list of the model's type at the model's id), else the name under which
// any session name list holds the model; empty when none has one.
std::string knames_model_user_name(sld_part* model) {
    const char16_t* user = get_model_user_name(model);
    if (user != nullptr && user[0] != 0) {
        size_t length = 0;
        while (user[length] != 0)
            ++length;
        std::string narrow(4 * length + 4, '\0');
        wstostr(user, narrow.data(), narrow.size());
        narrow.resize(strlen(narrow.c_str()));
        convert_to_lower(narrow.data());
        return narrow;
    }
    for (int32_t type : {kNamesTypePart, kNamesTypeAssembly}) {
        const int32_t list = name_list_index_of_type(type);
        const int32_t slots = list >= 0 ? name_list_count(list) : 0;
        for (int32_t id = 0; id < slots; ++id) {
            if (get_name_list_item_model(list, id) != model)
                continue;
            const name_list_item* item = get_name_list_item(list, id);
            if (item == nullptr || item->name[0] == 0)
                continue;
            char narrow[4 * NL_NAME_MAX + 4];
            wstostr(item->name, narrow, sizeof narrow);
            convert_to_lower(narrow);
            return narrow;
        }
    }
    return std::string();
}

// Changes into a folder for the life of the holder.
class knames_folder_change {
public:
    explicit knames_folder_change(const std::string& folder) {
        if (folder.empty())
            return;
        char here[TFA_PATH_MAX + 1];
        if (getcwd(here, sizeof here) == nullptr || chdir(folder.c_str()) != 0)
            ThrowInvalidArg(4, KX_ARG_OUT_OF_RANGE);
        saved_ = here;
    }
    ~knames_folder_change() {
        if (!saved_.empty() && chdir(saved_.c_str()) != 0)
            saved_.clear();
    }
    knames_folder_change(const knames_folder_change&) = delete;
    knames_folder_change& operator=(const knames_folder_change&) = delete;

private:
    std::string saved_;
};

} // namespace

bool kkGetFullFileName(const char* path, char* out, size_t capacity, bool latest) {
    if (path == nullptr || out == nullptr)
        return false;
    knames_record record;
    if (tfa_parse_to_tal_file(record.file, path) != TFA_OK ||
        tfa_make_absolute_path(record.file) != TFA_OK ||
        tfa_get_full_name(record.file, out, capacity) != TFA_OK)
        return false;
    if (!latest)
        return true;
    int32_t version = 0;
    const int answer = tfa_get_file_vers(record.file, TFA_VERS_LATEST, &version);
    if (answer == TFA_OK) {
        if (tfa_put_version(record.file, version) != TFA_OK)
            return false;
    } else if (answer != TFA_NO_VERSION) {
        return false;
    }
    return tfa_get_full_name(record.file, out, capacity) == TFA_OK;
}

bool kkGetFileFolder(const char* path, char16_t* out, size_t capacity, bool make_absolute) {
    if (path == nullptr || out == nullptr || capacity == 0)
        return false;
    knames_record record;
    if (tfa_parse_to_tal_file(record.file, path) != TFA_OK)
        return false;
    const bool relative = path[0] != '/' && path[0] != '\\';
    if (relative && (!make_absolute || tfa_make_absolute_path(record.file) != TFA_OK))
        return false;
    std::string full(TFA_PATH_MAX + 1, '\0');
    if (tfa_get_full_name(record.file, full.data(), full.size()) != TFA_OK)
        return false;
    std::u16string wide(TFA_PATH_MAX + 1, u'\0');
    strtows(full.c_str(), wide.data(), wide.size());
    std::u16string folder(TFA_PATH_MAX + 1, u'\0');
    if (parse_filename_buffer(wide.c_str(), folder.data(), nullptr, nullptr, folder.size()) !=
        TFA_OK)
        return false;
    const size_t length = std::char_traits<char16_t>::length(folder.c_str());
    if (length + 1 > capacity)
        return false;
    std::memcpy(out, folder.c_str(), (length + 1) * sizeof(char16_t));
    return true;
}

bool kkFileExists(const char* path) {
    if (path == nullptr)
        return false;
    knames_record record;
    if (tfa_parse_to_tal_file(record.file, path) != TFA_OK)
        return false;
    return tfa_is_dir(record.file) != 0 || tfa_access(record.file, TFA_ACCESS_EXISTS) != 0;
}

int32_t kkLatestFileVersion(const char* path) {
    if (path == nullptr)
        return -2;
    knames_record record;
    if (tfa_parse_to_tal_file(record.file, path) != TFA_OK)
        return -2;
    int32_t version = 0;
    const int answer = tfa_get_file_vers(record.file, TFA_VERS_LATEST, &version);
    if (answer == TFA_OK)
        return 0;
    return answer == TFA_NO_VERSION ? -1 : -2;
}

bool kkIsModelNameFree(const char* name, int32_t list, bool check_disk) {
    std::string folder, part, ext;
    if (!knames_split(name, folder, part, ext))
        return false;
    if (list == -1) {
        if (knames_in_list(name_list_index_of_type(kNamesTypePart), part) ||
            knames_in_list(name_list_index_of_type(kNamesTypeAssembly), part))
            return false;
    } else if (knames_in_list(list, part)) {
        return false;
    }
    return !check_disk || kkLatestFileVersion(name) == -1;
}

bool kkTempFileName(char* out, size_t capacity, const char* extension, int32_t* beside,
                    const char* base, int32_t type) {
    if (extension == nullptr)
        extension = "";
    int32_t beside_flag = 0;
    std::string folder, stem;
    int32_t local = 1;
    int32_t* counter = &kkGenericNameCounter();
    if (base != nullptr && base[0] != 0) {
        std::string name, ext;
        if (!knames_split(base, folder, name, ext))
            ThrowInvalidArg(5, KX_ARG_NULL);
        if (name.size() <= kNamesBaseNameMax &&
            kkIsModelNameFree(base, name_list_index_of_type(type), false) && ext == extension) {
            if (beside != nullptr)
                *beside = 1;
            return false;
        }
        stem = (name.size() > kNamesTempStemLength ? name.substr(0, kNamesTempStemLength) : name) +
               "_";
        counter = &local;
    } else {
        // Without a base the current folder is probed.
        stem = kkGenericNameStem;
    }
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string probe = folder + kkProbeFileName;
    // The probe must not take the place of a file that happens to carry its name.
    bool writable = false;
    if (!kkFileExists(probe.c_str())) {
        xrchandle<KCStream> stream = knames_create_stream(probe.c_str());
        if (!stream.IsNull()) {
            stream->DoClose();
            delete_file(probe.c_str());
            writable = true;
        }
    }
    if (writable) {
        beside_flag = 1;
    } else {
        char temp[TFA_PATH_MAX + 1];
        if (!kkTempFile::GetTempPathA(temp, sizeof temp))
            ThrowSimple(kNamesNoName);
        folder = temp;
    }
    if (beside != nullptr)
        *beside = beside_flag;
    while (*counter < kNamesCounterLimit) {
        std::string candidate = folder + stem + std::to_string(*counter);
        ++*counter;
        if (extension[0] != 0)
            candidate += std::string(".") + extension;
        if (kkIsModelNameFree(candidate.c_str(), name_list_index_of_type(type), true) &&
            !kkFileExists(candidate.c_str())) {
            if (!knames_put(candidate, out, capacity))
                ThrowSimple(kNamesNoName);
            return true;
        }
    }
    ThrowSimple(kNamesNoName);
}

void kkCopyStream(xrchandle<KCStream> source, xrchandle<KCStream> target) {
    if (source.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (target.IsNull())
        ThrowInvalidArg(2, KX_ARG_NULL);
    unsigned char bytes[kkCopyBufferSize];
    xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes, kkCopyBufferSize, 0);
    source->Read(buffer, kkCopyBufferSize);
    while (buffer->GetCount() > 0) {
        target->Write(buffer);
        source->Read(buffer, kkCopyBufferSize);
    }
}

void kkCopyFileToStream(const char* name, xrchandle<KCStream> target, bool absolute) {
    const std::string path = knames_resolve(name, absolute);
    xrchandle<KCStream> file = knames_open_stream(path.c_str());
    if (file.IsNull())
        ThrowKernelError(kNamesNoFileStream);
    kkCopyStream(file, target);
    file->DoClose();
}

void kkCopyStreamToFile(xrchandle<KCStream> source, const char* name, bool absolute) {
    const std::string path = knames_resolve(name, absolute);
    xrchandle<KCStream> file = knames_create_stream(path.c_str());
    if (file.IsNull())
        ThrowKernelError(kNamesNoFileStream);
    kkCopyStream(source, file);
    file->DoClose();
}

void kkDeleteFile(const char* name, bool absolute) {
    const std::string path = knames_resolve(name, absolute);
    delete_file(path.c_str());
}

bool kkExportFileName(char* out, size_t capacity, const char* extension, sld_part* model,
                      const char* requested, bool force) {
    if (out == nullptr || capacity == 0)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (extension == nullptr)
        extension = "";
    out[0] = 0;
    bool changed = true;
    std::string name;
    if (requested != nullptr && requested[0] != 0) {
        std::string folder, part, ext;
        if (!knames_split(requested, folder, part, ext))
            ThrowInvalidArg(4, KX_ARG_OUT_OF_RANGE);
        knames_folder_change into(folder);
        changed = force || ext != extension;
        if (part.size() >= 32) {
            char temp[TFA_PATH_MAX + 1];
            int32_t beside = 0;
            if (kkTempFileName(temp, sizeof temp, "", &beside, part.c_str(), kNamesTypeAssembly)) {
                std::string f, n, e;
                if (knames_split(temp, f, n, e))
                    part = n;
            }
            changed = true;
        }
        if (changed) {
            convert_to_lower(part.data());
            name = part + "." + extension;
        } else {
            name = requested;
        }
        return kkGetFullFileName(name.c_str(), out, capacity, false) && changed;
    }
    if (model != nullptr && model->id >= 0)
        name = knames_model_user_name(model);
    if (name.empty())
        name = kkGenericNameStem;
    name += std::string(".") + extension;
    if (!kkGetFullFileName(name.c_str(), out, capacity, false))
        out[0] = 0;
    return changed;
}

namespace {

bool knames_tell_monitor(KCItemMonitor* monitor, void* user) {
    monitor->NotifyChange(xrchandle<KItem>(), static_cast<KObjState>(*static_cast<int32_t*>(user)));
    return true;
}

} // namespace

bool kkNotifyMonitors(kkMonitorList* list, int32_t value) {
    if (list == nullptr)
        return false;
    return list->Visit(&knames_tell_monitor, &value);
}
