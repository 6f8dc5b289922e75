// The writable session: its open feature and the way other implementation classes reach it.
#include <zk/KWSession_i.h>

#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/tfa.h>
#include <quarnel/KAssemLoadDiagnostic.h>
#include <quarnel/KWFeature.h>
#include <zk/KLoadOptions_i.h>
#include <zk/KModel_i.h>
#include <zk/KTalvexAssembly_i.h>
#include <zk/kkAssemblyLoader.h>

#include <vector>

namespace {

// A null or wrong-kind model record given to a model factory.
constexpr int32_t kWSessBadModelRecord = 10023;
// Invalid-argument code of a name that cannot be used.
constexpr int32_t kWSessUnusableName = 15;
constexpr size_t kWSessPathRoom = 4096;

// The folder of a file: the name parsed as a file record, made absolute when relative, resolved
// to its full name, and the folder part of that. Empty when any step fails.
std::string wsess_file_folder(const char* file_name) {
    tal_file* record = tfa_alloc_tal_file();
    if (record == nullptr)
        return std::string();
    std::vector<char> full(kWSessPathRoom, '\0');
    const bool resolved = tfa_parse_to_tal_file(record, file_name) == TFA_OK &&
                          tfa_make_absolute_path(record) == TFA_OK &&
                          tfa_get_full_name(record, full.data(), full.size()) == TFA_OK;
    tfa_dispose(record);
    if (!resolved)
        return std::string();
    std::vector<char> folder(kWSessPathRoom, '\0');
    if (tfa_parse_to_components(full.data(), folder.data(), folder.size(), nullptr, 0, nullptr, 0,
                                nullptr) != TFA_OK)
        return std::string();
    return std::string(folder.data());
}

// The base name of a file: folder, extension and version stripped. Empty when it cannot be
// parsed.
std::string wsess_base_name(const char* file_name) {
    std::vector<char> name(kWSessPathRoom, '\0');
    if (tfa_parse_to_components(file_name, nullptr, 0, name.data(), name.size(), nullptr, 0,
                                nullptr) != TFA_OK)
        return std::string();
    return std::string(name.data());
}

} // namespace

KWSession_i::KWSession_i() = default;

// A feature still open when the session goes gives its part back first.
KWSession_i::~KWSession_i() {
    ReleaseOpenFeature();
}

xrchandle<KWFeature> KWSession_i::GetOpenFeature() {
    return xrchandle<KWFeature>(open_feature_);
}

xrchandle<KLoadOptions> KWSession_i::CreateLoadOptions() {
    return xrchandle<KLoadOptions>(new KLoadOptions_i());
}

xrchandle<KWTalvexAssembly> KWSession_i::LoadTalvexAssemblyAllLevels(
    const char* fileName, bool accelerator, xrchandle<KCStreamFactory> factory,
    xrchandle<KLoadOptions> options, xrchandle<KAssemLoadDiagnostic> diagnostic) {
    if (fileName == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (factory.IsNull()) {
        const std::string folder = wsess_file_folder(fileName);
        if (folder.empty())
            ThrowInvalidArg(1, kWSessUnusableName);
        factory = GetStreamFactory(folder.c_str());
    }
    const std::string base = wsess_base_name(fileName);
    const int32_t kind = accelerator ? KK_STREAM_ASSEMBLY_ACCELERATOR : KK_STREAM_ASSEMBLY;
    xrchandle<KCStream> stream = factory->OpenStream(base.c_str(), kind, -1);
    xrchandle<KAssembly> read = kkLoadAssembly(stream, true, fileName);
    xrchandle<KWTalvexAssembly> top(KWTalvexAssembly::softcast(read.GetPtr()));
    // Anything but a writable Talvex assembly ends the load here, with nothing reported.
    if (top.IsNull())
        return xrchandle<KWTalvexAssembly>();

    if (options.IsNull())
        options = CreateLoadOptions();
    xrchandle<KAssemLoadFailureList> failures =
        diagnostic.IsNull() ? KAssemLoadFailureList::create() : diagnostic->GetFailures();
    bool loaded = false;
    {
        kkAssemblyLoader loader(options, failures);
        loader.SetTopAssembly(top);
        loaded = loader.LoadAllLevels(factory);
    }
    if (loaded)
        return top;
    if (!options->GetKeepFailedAssembly()) {
        if (KModel_i* model = kkTalvexAssemblyImplOf(top.GetPtr()))
            model->Erase();
    }
    return xrchandle<KWTalvexAssembly>();
}

xrchandle<KTalvexAssembly>
KWSession_i::CreateTalvexAssemblyObject(sld_part* part, double value, bool flag,
                                        xrchandle<xobject> simplified_rep,
                                        xrchandle<xintsequence> path) {
    if (part == nullptr)
        ThrowKernelError(kWSessBadModelRecord);
    return xrchandle<KTalvexAssembly>(
        new KWTalvexAssembly_i(part, value, flag, simplified_rep, path));
}

xrchandle<KAssembly> KWSession_i::CreateAssemblyObject(sld_part* part, double value, bool flag) {
    if (part == nullptr)
        ThrowKernelError(kWSessBadModelRecord);
    return xrchandle<KAssembly>(new KWAssembly_i(part, value, flag));
}

xrchandle<KModel> KWSession_i::CreateModelObject(sld_part* part) {
    if (part == nullptr)
        ThrowKernelError(kWSessBadModelRecord);
    return xrchandle<KModel>(new KWModelImpl(part));
}

void KWSession_i::ReleaseOpenFeature() {
    open_feature_guard_.reset();
    open_feature_ = nullptr;
}

KWSession_i* kkGetWSession() {
    // The session pointer is always an implementation object, never a journal proxy, so the
    // checked cast is all the unwrapping it needs.
    KSession_i* session = kkGetSession_i();
    if (KWSession::cast(session) == nullptr)
        return nullptr;
    return dynamic_cast<KWSession_i*>(session);
}
