// The session's model operations: reading models and assemblies from streams, creating,
// finding and erasing them, and making components; with the loaders the writable session and
// the assembly classes share.
#include <zk/KAssemLoadFailure_i.h>
#include <zk/KModel_i.h>
#include <zk/KSession_i.h>
#include <zk/kkGuard.h>
#include <zk/kkModelRecord.h>
#include <zk/kkStreamFile.h>
#include <zk/kkUniqueName.h>

#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/registry.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/ugc_io.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <xml/pobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Kernel errors of the model operations.
constexpr int32_t kSessModelInUse = 10056;
constexpr int32_t kSessNameTooLong = 10055;
constexpr int32_t kSessBadModelRecord = 10023;

// The longest name an id may give.
constexpr size_t kSessIdNameMax = 32;
// The unit code new models and assemblies get (KLENGTH_UNIT_M).
constexpr int32_t kSessNewModelUnit = 4;
// A Talvex part and a part accelerator.
constexpr int32_t kSessTalvexPart = 2;
constexpr int32_t kSessTalvexPartAccelerator = 10017;
// Reading a banner: any model file.
constexpr int32_t kSessBannerKind = 29;
// Assembly files of these versions keep their members the old way.
constexpr int32_t kSessOldFormatFrom = 1250;
constexpr int32_t kSessOldFormatLast = 1270;
constexpr int32_t kSessOldFormatLastBuild = 2002490;
constexpr int32_t kSessHeaderBytes = 1024;

xrchandle<xobject> g_pending_simplified_rep;

// Steps of a model read that belong to the families above the store, reached by name; a name
// that is not bound is passed over.
template <typename F>
F sess_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

// The unique name of `kernel_type` for `name`, as a model name the name lists can hold; refused
// as invalid argument `arg`, code 15, when there is none.
std::string sess_unique_name(int32_t kernel_type, const char* name, int32_t arg) {
    const xstring unique = kkUniqueModelName(kernel_type, xstring(name), false);
    if (unique.isNull() || unique.isEmpty() || unique.length() > static_cast<size_t>(NL_NAME_MAX))
        ThrowInvalidArg(arg, kkArgUnusableName);
    return std::string(unique.c_str());
}

std::string sess_upper(const char* name) {
    std::string upper(name);
    tal_cnvrt_to_upper(upper.data());
    return upper;
}

// The file name a stream is read under: the model name with its type's extension.
std::string sess_stream_file_name(const std::string& name, int32_t kernel_type) {
    const char* ext = type_to_extension(kernel_type);
    return ext != nullptr && ext[0] != 0 ? name + "." + ext : name;
}

// Takes the record out of the session when its object cannot be made.
template <typename T, typename Make>
xrchandle<T> sess_wrap(sld_part* part, Make make) {
    try {
        return make();
    } catch (...) {
        kkFreeModelRecord(part);
        throw;
    }
}

// The entry a found model is listed under.
kkModelEntry* sess_entry_of(const xrchandle<KModel>& model, const char* name, int32_t kind) {
    if (KModel_i* impl = kkModelImplOf(model.GetPtr()))
        if (impl->GetSessionEntry() != nullptr)
            return impl->GetSessionEntry();
    return kkFindModelEntry(sess_upper(name).c_str(),
                            kind == kkKindPart ? kkKindPart : kkKindAssembly);
}

} // namespace

void KSession_i::SetPendingSimplifiedRep(xrchandle<xobject> rep) {
    g_pending_simplified_rep = rep;
}

xrchandle<xobject> KSession_i::TakePendingSimplifiedRep() {
    xrchandle<xobject> rep = g_pending_simplified_rep;
    g_pending_simplified_rep = nullptr;
    return rep;
}

// ---- Factories -----------------------------------------------------------------------------

xrchandle<KTalvexAssembly> KSession_i::CreateTalvexAssemblyObject(sld_part* part, double, bool,
                                                                  xrchandle<xobject>,
                                                                  xrchandle<xintsequence>) {
    if (part == nullptr)
        ThrowKernelError(kSessBadModelRecord);
    // The Talvex assembly object comes with the assembly subsystem.
    ThrowKernelError(K_FAILED);
}

xrchandle<KAssembly> KSession_i::CreateAssemblyObject(sld_part* part, double value, bool flag) {
    if (part == nullptr)
        ThrowKernelError(kSessBadModelRecord);
    return xrchandle<KAssembly>(new KAssembly_i(part, value, flag));
}

xrchandle<KModel> KSession_i::CreateModelObject(sld_part* part) {
    if (part == nullptr)
        ThrowKernelError(kSessBadModelRecord);
    return xrchandle<KModel>(new KModel_i(part));
}

// ---- Reading -------------------------------------------------------------------------------

sld_part* KSession_i::kkReadModelFromStream(xrchandle<KCStream> stream, int32_t kernel_type,
                                            bool header_only, const char* name, bool take_type) {
    kkCurPartGuard guard(nullptr);
    if (stream.IsNull() || name == nullptr)
        return nullptr;
    kkStreamFile file(stream, sess_stream_file_name(name, kernel_type));
    if (!file.ok())
        return nullptr;
    const int32_t file_type = take_type ? model_file_inst_type(file.wide_path().c_str()) : -1;
    sld_part* part = nullptr;
    int32_t version = 0;
    const int status = retrieve_g_model_file(file.wide_path().c_str(), kernel_type, 1, &version,
                                             &part, header_only ? RETR_FILTER_BASIC : 0, file_type);
    if (part == nullptr || (status != K_OK && status != K_READ_WITH_WARNING)) {
        if (part != nullptr)
            kkFreeModelRecord(part);
        return nullptr;
    }
    if (!header_only) {
        using part_step_fn = int (*)(sld_part*);
        using part_geom_step_fn = int (*)(sld_part*, void*);
        if (const auto add = sess_bound<part_step_fn>("add_part_topology"))
            add(part);
        kkCurPartGuard current(part);
        if (const auto refresh = sess_bound<part_step_fn>("refresh_merged_srf_lists"))
            refresh(part);
        if (const auto update = sess_bound<part_geom_step_fn>("update_part_topology"))
            update(part, nullptr);
    }
    return part;
}

xrchandle<KModel> KSession_i::LoadModel(xrchandle<KCStream> stream, const char* name) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    const std::string unique = sess_unique_name(-1, name, 2);
    sld_part* part = kkReadModelFromStream(stream, kkKernelTypePart, false, unique.c_str(), false);
    xrchandle<KModel> model;
    if (part != nullptr) {
        if (part->type == kkKernelTypeAssembly && part->neut_assem != nullptr)
            model = sess_wrap<KModel>(
                part, [&] { return xrchandle<KModel>(CreateAssemblyObject(part, 1.0, false)); });
        else if (part->type == kkKernelTypePart)
            model = sess_wrap<KModel>(part, [&] { return CreateModelObject(part); });
        else
            // Not a model the session hands out as it is: the assembly loader decides.
            kkFreeModelRecord(part);
    }
    if (model.IsNull()) {
        model = xrchandle<KModel>(kkLoadAssembly(stream, false, name));
        if (model.IsNull())
            return model;
    }
    if (name != nullptr && model->GetId() >= 0) {
        char16_t wide[NL_NAME_MAX + 2] = {};
        if (std::strlen(name) <= static_cast<size_t>(NL_NAME_MAX)) {
            strtows(name, wide, NL_NAME_MAX + 2);
            const int32_t kernel_type = kkKernelModelType(model->GetType());
            if (find_session_model(kernel_type, wide) == nullptr)
                model->SetName(name);
        }
    }
    return model;
}

xrchandle<KModel> KSession_i::LoadModelEx(xrchandle<KCStream> stream, bool partOnly,
                                          const char* name) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (!partOnly)
        return LoadModel(stream, name);
    const std::string unique = sess_unique_name(kkKernelTypePart, name, 3);
    sld_part* part = kkReadModelFromStream(stream, kkKernelTypePart, false, unique.c_str(), false);
    if (part == nullptr)
        return xrchandle<KModel>();
    if (part->type != kkKernelTypePart) {
        kkFreeModelRecord(part);
        return xrchandle<KModel>();
    }
    return sess_wrap<KModel>(part, [&] { return CreateModelObject(part); });
}

xrchandle<KModel> KSession_i::kkLoadTalvexModel(xrchandle<KCStream> stream, const char* name,
                                                int32_t type) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (type != kSessTalvexPart && type != kSessTalvexPartAccelerator)
        ThrowInvalidArg(3, KX_ARG_NULL);
    const std::string unique = sess_unique_name(type, name, 2);
    sld_part* part = kkReadModelFromStream(stream, type, false, unique.c_str(), true);
    if (part == nullptr)
        return xrchandle<KModel>();
    if (part->type != kkKernelTypePart) {
        kkFreeModelRecord(part);
        return xrchandle<KModel>();
    }
    return sess_wrap<KModel>(part, [&] { return CreateModelObject(part); });
}

xrchandle<KComponent> KSession_i::LoadTalvexModel(xrchandle<KCStream> stream, const char* name) {
    xrchandle<KModel> model = kkLoadTalvexModel(stream, name, kSessTalvexPart);
    // A component needs a model to refer to: nothing read gives no component.
    if (model.IsNull())
        return xrchandle<KComponent>();
    return xrchandle<KComponent>(new KComponent_i(model, nullptr, 1.0, 1.0, 1.0));
}

xstring KSession_i::ReadTalvexModelBanner(xrchandle<KCStream> stream) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    kkCurPartGuard guard(nullptr);
    std::vector<unsigned char> bytes;
    if (!kkReadStreamBytes(stream, bytes) || bytes.empty())
        return xstring();
    tal_file* memory = ugc_tfa_open_memory(bytes.data(), bytes.size());
    if (memory == nullptr)
        return xstring();
    ugc_file* in = ugc_tfa_open_input(memory, kSessBannerKind);
    if (in == nullptr) {
        tfa_dispose(memory);
        return xstring();
    }
    const char* banner = go_past_ugc_banner(in);
    xstring text = banner != nullptr ? xstring(banner) : xstring();
    ugc_close_input(in);
    return text;
}

bool KSession_i::kkStreamHasOldAssemblyFormat(xrchandle<KCStream> stream, const char*) {
    kkCurPartGuard guard(nullptr);
    std::vector<unsigned char> bytes;
    if (!kkReadStreamBytes(stream, bytes) || bytes.empty())
        return false;
    tal_file* memory = ugc_tfa_open_memory(bytes.data(), bytes.size());
    if (memory == nullptr)
        return false;
    char lines[kSessHeaderBytes] = {};
    ugc_header header{};
    const bool parsed = file_get_header(memory, lines, kSessHeaderBytes) == UGC_OK &&
                        parse_file_header_lines(lines, &header) == UGC_OK;
    tfa_dispose(memory);
    if (!parsed)
        return false;
    return (header.version > kSessOldFormatFrom && header.version < kSessOldFormatLast) ||
           (header.version == kSessOldFormatLast && header.build <= kSessOldFormatLastBuild);
}

xrchandle<KAssembly> KSession_i::kkLoadAssemblyCore(xrchandle<KCStream> stream, const char* name,
                                                    bool simplified,
                                                    xrchandle<xobject> simplified_rep,
                                                    xrchandle<xintsequence> path) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    const xstring unique = kkUniqueModelName(kkKernelTypeAssembly, xstring(name), false);
    const bool old_format = kkStreamHasOldAssemblyFormat(stream, name);
    if (unique.isNull() || unique.isEmpty() || unique.length() > static_cast<size_t>(NL_NAME_MAX))
        ThrowInvalidArg(2, kkArgUnusableName);
    sld_part* part =
        kkReadModelFromStream(stream, kkKernelTypeAssembly, false, unique.c_str(), false);
    if (part == nullptr)
        return xrchandle<KAssembly>();
    if (part->type != kkKernelTypeAssembly) {
        kkFreeModelRecord(part);
        return xrchandle<KAssembly>();
    }
    // Without neutral-file assembly data, or with member data kept the old way, the assembly
    // is rebuilt from its component features.
    const bool rebuild = part->neut_assem == nullptr || old_format;
    if (rebuild && part->neut_part != nullptr) {
        using neutral_release_fn = void (*)(void*);
        if (const auto release = sess_bound<neutral_release_fn>("release_neutral_part"))
            release(part->neut_part);
        part->neut_part = nullptr;
    }
    if (!simplified)
        return sess_wrap<KAssembly>(part, [&] { return CreateAssemblyObject(part, 1.0, rebuild); });
    xrchandle<xobject> rep = simplified_rep;
    xrchandle<xobject> pending = TakePendingSimplifiedRep();
    if (rep.IsNull())
        rep = pending;
    xrchandle<xintsequence> kept =
        path.IsNull() ? xrchandle<xintsequence>(xintsequence::create()) : path;
    return sess_wrap<KAssembly>(part, [&] {
        return xrchandle<KAssembly>(CreateTalvexAssemblyObject(part, 1.0, rebuild, rep, kept));
    });
}

xrchandle<KAssembly> KSession_i::kkLoadAssembly(xrchandle<KCStream> stream, bool simplified,
                                                const char* name) {
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    return kkLoadAssemblyCore(stream, name, simplified, nullptr, nullptr);
}

xrchandle<KAssembly> KSession_i::LoadAssembly(xrchandle<KCStream> stream, const char* name) {
    return kkLoadAssembly(stream, false, name);
}

// ---- Creating ------------------------------------------------------------------------------

xrchandle<KModel> KSession_i::CreateModel(const char* name) {
    const std::string unique = sess_unique_name(kkKernelTypePart, name, 1);
    sld_part* part = kkCreateModelRecord(kkKernelTypePart, unique.c_str());
    if (part == nullptr)
        ThrowInvalidArg(1, kkArgUnusableName);
    xrchandle<KModel> model = sess_wrap<KModel>(part, [&] { return CreateModelObject(part); });
    if (KModel_i* impl = kkModelImplOf(model.GetPtr()))
        impl->SetLengthUnitImpl(kSessNewModelUnit);
    return model;
}

xrchandle<KAssembly> KSession_i::CreateAssembly(const char* name) {
    const std::string unique = sess_unique_name(kkKernelTypeAssembly, name, 1);
    sld_part* part = kkCreateModelRecord(kkKernelTypeAssembly, unique.c_str());
    if (part == nullptr)
        ThrowInvalidArg(1, kkArgUnusableName);
    xrchandle<KAssembly> assembly =
        sess_wrap<KAssembly>(part, [&] { return CreateAssemblyObject(part, 1.0, false); });
    if (KModel_i* impl = kkModelImplOf(assembly.GetPtr()))
        impl->SetLengthUnitImpl(kSessNewModelUnit);
    return assembly;
}

xrchandle<KComponent> KSession_i::CreateComponent(xrchandle<KModel> model,
                                                  xrchandle<KMatrix3D> transform, double density,
                                                  double massUnits, double lengthUnits) {
    if (model.IsNull())
        ThrowInvalidArg(1, kkArgUnusableName);
    return xrchandle<KComponent>(
        new KComponent_i(model, transform, density, massUnits, lengthUnits));
}

xrchandle<KComponent> KSession_i::CreateComponentFromAssembly(xrchandle<KAssembly> assembly,
                                                              xrchandle<KMatrix3D> transform,
                                                              double density, double massUnits,
                                                              double lengthUnits) {
    // A null assembly is refused as a null model is.
    xrchandle<KModel> model(KModel::softcast(assembly.GetPtr()));
    return CreateComponent(model, transform, density, massUnits, lengthUnits);
}

// ---- Finding and erasing -------------------------------------------------------------------

xrchandle<KModel> KSession_i::FindModel(const char* name, KModelType type) {
    if (name == nullptr)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    const int32_t kind = type == KMODEL_TYPE_PART ? kkKindPart : kkKindAssembly;
    kkModelEntry* entry = kkFindModelEntry(sess_upper(name).c_str(), kind);
    return entry == nullptr ? xrchandle<KModel>() : entry->model;
}

xrchandle<KModel> KSession_i::GetModelById(int32_t id, KModelType type) {
    const int32_t kernel_type = type == KMODEL_TYPE_PART ? kkKernelTypePart : kkKernelTypeAssembly;
    const int32_t list = name_list_index_of_type(kernel_type);
    std::string name;
    if (list >= 0 && id >= 0 && (id & NL_INDEX_MASK) < name_list_count(list)) {
        const char16_t* wide = get_name_list_item_name(list, id);
        const size_t units = std::char_traits<char16_t>::length(wide);
        name.assign(units * 3 + 1, '\0');
        wstostr(wide, name.data(), name.size());
        name.resize(std::strlen(name.c_str()));
    }
    if (name.size() > kSessIdNameMax)
        ThrowKernelError(kSessNameTooLong);
    return FindModel(name.c_str(), type);
}

bool KSession_i::CanEraseModel(const char* name, KModelType type) {
    xrchandle<KModel> model = FindModel(name, type);
    if (model.IsNull())
        return true;
    return kkEntryUserCount(sess_entry_of(model, name, type)) == 0;
}

void KSession_i::EraseModel(const char* name, KModelType type) {
    if (!CanEraseModel(name, type))
        ThrowKernelError(kSessModelInUse);
    xrchandle<KModel> model = FindModel(name, type);
    if (KModel_i* impl = kkModelImplOf(model.GetPtr()))
        impl->Erase();
}

xrchandle<KAssemLoadDiagnostic> KSession_i::CreateLoadDiagnostic() {
    return xrchandle<KAssemLoadDiagnostic>(new KAssemLoadDiagnostic_i());
}

void KSession_i::EraseAssemblyLevel(const char* name, xrchandle<KAssemEraseFailureList> failures) {
    xrchandle<KModel> model = FindModel(name, KMODEL_TYPE_ASSEMBLY);
    if (model.IsNull())
        ThrowInvalidArg(1, kkArgUnusableName);
    // The models of the components are taken before the assembly goes, with its components.
    std::vector<xrchandle<KModel>> members;
    if (KAssembly* assembly = KAssembly::softcast(model.GetPtr())) {
        xrchandle<KComponentList> components = assembly->GetComponentList();
        for (int i = 0; i < components->GetCount(); ++i) {
            xrchandle<KComponent> component = components->Get(i);
            members.push_back(component.IsNull() ? xrchandle<KModel>() : component->GetModel());
        }
    }
    EraseModel(name, KMODEL_TYPE_ASSEMBLY);
    for (const xrchandle<KModel>& member : members) {
        if (member.IsNull() || member->IsErased())
            continue;
        const xstring member_name = member->GetName();
        const KModelType kind = member->GetType();
        if (!CanEraseModel(member_name.c_str(), kind)) {
            failures->Append(xrchandle<KAssemEraseFailure>(new KAssemEraseFailure_i(member)));
        } else if (kind != KMODEL_TYPE_ASSEMBLY) {
            EraseModel(member_name.c_str(), kind);
        } else {
            EraseAssemblyLevel(member_name.c_str(), failures);
        }
    }
}

xrchandle<KAssemEraseFailureList> KSession_i::EraseAssemblyAllLevels(const char* name) {
    xrchandle<KAssemEraseFailureList> failures(KAssemEraseFailureList::create());
    EraseAssemblyLevel(name, failures);
    // A model that could not be erased when it was met may have gone later in the walk.
    xrchandle<KAssemEraseFailureList> left(KAssemEraseFailureList::create());
    for (int i = 0; i < failures->GetCount(); ++i) {
        xrchandle<KAssemEraseFailure> failure = failures->Get(i);
        xrchandle<KModel> model = failure->GetModel();
        if (model.IsNull() || !model->IsErased())
            left->Append(failure);
    }
    return left;
}
