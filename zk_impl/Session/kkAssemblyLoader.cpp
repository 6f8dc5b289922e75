// The all-levels assembly loader: the component model graph, the depth-first walk that reads or
// shares each component's model, the simplified-representation marks, the accelerator fallback,
// the resolution of cut paths and the bottom-up application of cuts.
#include <zk/kkAssemblyLoader.h>

#include <qb/btkxarray.h>
#include <qb/kexceptions.h>
#include <qb/report.h>
#include <qfx/ND_SimpRep.h>
#include <zk/KAssemLoadFailure_i.h>
#include <zk/KSession_i.h>
#include <zk/KTalvexAssembly_i.h>

#include <quarnel/KComponentList.h>
#include <quarnel/KFeature.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Kernel errors and statuses of the loader.
constexpr int32_t kLoaderBadAssembly = 10023;
constexpr int32_t kLoaderGraphFault = 100;
// A part accelerator read as a Talvex model.
constexpr int32_t kLoaderPartAccelerator = 10017;
constexpr int32_t kLoaderPart = 2;

// Entries of the graph tables: the key (model id) first, as the integer compare reads it.
struct loader_count_entry {
    int32_t id;
    int32_t count;
};

// The name without its folder and extension (and a version after the extension).
std::string loader_base_name(const xstring& name) {
    std::string text = name.c_str();
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    const size_t dot = text.find('.');
    if (dot != std::string::npos)
        text = text.substr(0, dot);
    return text;
}

std::string loader_upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

KTalvexComponent_i* loader_component_impl(KTalvexComponent* component) {
    return kkTalvexComponentImplOf(component);
}

// True when the item path names the component path: not longer, and equal from element 1 on
// (element 0 stands for the top assembly on both).
bool loader_paths_match(const xrchandle<xintsequence>& item, const xrchandle<xintsequence>& path) {
    if (item.IsNull() || path.IsNull())
        return false;
    const int n = item->GetCount();
    if (n > path->GetCount())
        return false;
    for (int i = 1; i < n; ++i)
        if (item->Get(i) != path->Get(i))
            return false;
    return true;
}

// True when an item of the representation matches the path.
bool loader_rep_matches(ND_SimpRep_J03* rep, const xrchandle<xintsequence>& path) {
    if (rep == nullptr)
        return false;
    for (int32_t i = 0, n = rep->GetItemCount(); i < n; ++i)
        if (loader_paths_match(rep->GetItemPath(i), path))
            return true;
    return false;
}

} // namespace

// ---- Component model graph ---------------------------------------------------------------------

struct kkComponentModelGraph::Tables {
    btkXArrayImpl counts{sizeof(loader_count_entry)};
    btkXArrayImpl marks{sizeof(int32_t)};
};

kkComponentModelGraph::kkComponentModelGraph() : tables_(std::make_unique<Tables>()) {}

kkComponentModelGraph::~kkComponentModelGraph() = default;

int32_t kkComponentModelGraph::UseCount(int32_t id) const {
    unsigned index = 0;
    if (!tables_->counts._Lookup(&id, Cmp_integers, index))
        return 0;
    return static_cast<const loader_count_entry*>(tables_->counts._At(index))->count;
}

void kkComponentModelGraph::Register(int32_t id) {
    unsigned index = 0;
    if (tables_->counts._Lookup(&id, Cmp_integers, index))
        ThrowSimple(kLoaderGraphFault);
    const loader_count_entry entry{id, 1};
    tables_->counts._Insert(index, &entry, 1);
}

void kkComponentModelGraph::Increase(int32_t id) {
    unsigned index = 0;
    if (tables_->counts._Lookup(&id, Cmp_integers, index)) {
        ++static_cast<loader_count_entry*>(tables_->counts._At(index))->count;
        return;
    }
    const loader_count_entry entry{id, 1};
    tables_->counts._Insert(index, &entry, 1);
}

void kkComponentModelGraph::Decrease(int32_t id) {
    unsigned index = 0;
    if (!tables_->counts._Lookup(&id, Cmp_integers, index))
        ThrowSimple(kLoaderGraphFault);
    auto* entry = static_cast<loader_count_entry*>(tables_->counts._At(index));
    if (entry->count <= 1)
        ThrowSimple(kLoaderGraphFault);
    --entry->count;
}

void kkComponentModelGraph::Mark(int32_t id) {
    unsigned index = 0;
    if (!tables_->marks._Lookup(&id, Cmp_integers, index))
        tables_->marks._Insert(index, &id, 1);
}

bool kkComponentModelGraph::IsMarked(int32_t id) const {
    unsigned index = 0;
    return tables_->marks._Lookup(&id, Cmp_integers, index);
}

// ---- Loader ----------------------------------------------------------------------------------

kkAssemblyLoader::kkAssemblyLoader(xrchandle<KLoadOptions> options,
                                   xrchandle<KAssemLoadFailureList> failures)
    : options_(options), failures_(failures) {}

kkAssemblyLoader::~kkAssemblyLoader() = default;

void kkAssemblyLoader::SetTopAssembly(xrchandle<KWTalvexAssembly> assembly) {
    top_ = GetNode(xrchandle<KModel>(assembly.GetPtr()));
}

kkAssemblyNode* kkAssemblyLoader::GetNode(const xrchandle<KModel>& assembly) {
    KWTalvexAssembly* talvex = KWTalvexAssembly::softcast(assembly.GetPtr());
    if (talvex == nullptr)
        ThrowKernelError(kLoaderBadAssembly);
    for (const std::unique_ptr<kkAssemblyNode>& node : nodes_)
        if (static_cast<xobject*>(node->GetAssembly()) == static_cast<xobject*>(talvex))
            return node.get();
    nodes_.push_back(std::make_unique<kkAssemblyNode>(*this, xrchandle<KWTalvexAssembly>(talvex)));
    return nodes_.back().get();
}

KWTalvexAssembly* kkAssemblyLoader::TopAssembly() const {
    return top_ != nullptr ? top_->GetAssembly() : nullptr;
}

kkComponentModelGraph& kkAssemblyLoader::GraphOf(KModel* model) {
    return model->GetType() == KMODEL_TYPE_ASSEMBLY ? assemblies_ : parts_;
}

bool kkAssemblyLoader::LoadAllLevels(xrchandle<KCStreamFactory> factory) {
    if (top_ == nullptr)
        return false;
    KWTalvexAssembly_i* top = kkTalvexAssemblyImplOf(top_->GetAssembly());
    if (top == nullptr)
        ThrowKernelError(kLoaderBadAssembly);
    const bool cuts = options_->GetApplyAssemFeatures();
    if (cuts)
        top->ActivateCutDescriptors();
    descending_.assign(1, loader_upper(loader_base_name(top->GetName())));
    if (!top_->CreateComponentModelGraph(factory))
        return false;
    top->PostLoad();
    if (!cuts)
        return true;
    const bool applied = top_->ApplyAssemblyCuts();
    top->PostCut();
    return applied;
}

void kkAssemblyLoader::AddFailure(xrchandle<xintsequence> start, xrchandle<xintsequence> end,
                                  int32_t status) {
    xrchandle<KTalvexAssembly> top;
    if (options_->GetKeepFailedAssembly() && TopAssembly() != nullptr)
        top = xrchandle<KTalvexAssembly>(TopAssembly());
    failures_->Append(
        xrchandle<KAssemLoadFailure>(new KAssemLoadFailure_i(top, start, end, status)));
}

bool kkAssemblyLoader::FindLoadedComponentModel(KTalvexComponent* component, bool generic) {
    KTalvexComponent_i* impl = loader_component_impl(component);
    if (impl == nullptr)
        return false;
    const xstring name =
        impl->IsAccelerator() && !generic ? impl->GetAcceleratorModelName() : impl->GetModelName();
    KSession_i* session = kkGetSession_i();
    if (session == nullptr || name.isEmpty())
        return false;
    const std::string base = loader_base_name(name);
    // An assembly being descended is not shared with a component below it: the assembly would
    // contain itself.
    if (component->GetType() == KMODEL_TYPE_ASSEMBLY && IsDescending(base))
        return false;
    xrchandle<KModel> model = session->FindModel(base.c_str(), component->GetType());
    if (model.IsNull())
        return false;
    kkComponentModelGraph& graph = GraphOf(model.GetPtr());
    const int32_t id = model->GetId();
    if (graph.UseCount(id) < 1 || graph.IsMarked(id))
        return false;
    impl->SetModel_i(model);
    graph.Increase(id);
    return true;
}

bool kkAssemblyLoader::ReadComponentModel(KTalvexComponent* component,
                                          const xrchandle<KCStreamFactory>& factory,
                                          bool accelerator) {
    KTalvexComponent_i* impl = loader_component_impl(component);
    KSession_i* session = kkGetSession_i();
    if (impl == nullptr || session == nullptr || factory.IsNull())
        return false;
    const bool assembly = impl->GetType() == KMODEL_TYPE_ASSEMBLY;
    const xstring name = accelerator ? impl->GetAcceleratorModelName() : impl->GetModelName();
    const std::string base = loader_base_name(name);
    if (base.empty())
        return false;
    // An assembly that contains itself, at any depth, would be read for ever: it fails as a
    // model that cannot be read.
    if (assembly && IsDescending(base))
        return false;
    const int32_t kind = assembly
                             ? (accelerator ? KK_STREAM_ASSEMBLY_ACCELERATOR : KK_STREAM_ASSEMBLY)
                             : (accelerator ? KK_STREAM_PART_ACCELERATOR : KK_STREAM_PART);
    xrchandle<KCStream> stream = factory->OpenStream(base.c_str(), kind, -1);
    if (stream.IsNull())
        return false;
    xrchandle<KModel> model;
    if (assembly) {
        KWTalvexAssembly_i* owner = impl->GetOwner();
        xrchandle<xobject> rep = owner != nullptr ? owner->GetSimplifiedRep() : nullptr;
        model = xrchandle<KModel>(
            session->kkLoadAssemblyCore(stream, base.c_str(), true, rep, impl->GetPath()).GetPtr());
    } else {
        model = session->kkLoadTalvexModel(stream, base.c_str(),
                                           accelerator ? kLoaderPartAccelerator : kLoaderPart);
    }
    if (model.IsNull())
        return false;
    impl->SetModel_i(model);
    if (accelerator)
        impl->SetAcceleratorLoaded(true);
    GraphOf(model.GetPtr()).Register(model->GetId());
    return true;
}

bool kkAssemblyLoader::LoadComponentModel(const xrchandle<KCStreamFactory>& factory,
                                          KTalvexComponent* component) {
    KTalvexComponent_i* impl = loader_component_impl(component);
    if (impl == nullptr)
        return false;
    const xrchandle<xintsequence> path = impl->GetPath();
    const bool accelerator = impl->IsAccelerator();
    const bool generic = accelerator && options_->GetLoadGeneric();
    if (accelerator) {
        if (ReadComponentModel(component, factory, true))
            return true;
        AddFailure(path, nullptr, KK_ASSEM_ACCELERATOR_FAILED);
        if (!generic) {
            AddFailure(path, nullptr, KK_ASSEM_MODEL_FAILED);
            return false;
        }
        if (FindLoadedComponentModel(component, true))
            return true;
    }
    if (ReadComponentModel(component, factory, false))
        return true;
    AddFailure(path, nullptr, generic ? KK_ASSEM_GENERIC_FAILED : KK_ASSEM_MODEL_FAILED);
    return false;
}

bool kkAssemblyLoader::LoadComponent(const xrchandle<KCStreamFactory>& factory,
                                     KTalvexComponent* component) {
    if (!LoadComponentModel(factory, component))
        return false;
    KWTalvexAssembly_i* top = kkTalvexAssemblyImplOf(TopAssembly());
    KTalvexComponent_i* impl = loader_component_impl(component);
    if (top == nullptr || impl == nullptr)
        return true;
    xrchandle<xobject> rep = top->GetSimplifiedRep();
    if (rep.IsNull())
        return true;
    xrchandle<KModel> model = impl->GetModel();
    if (model.IsNull())
        return true;
    const xrchandle<xintsequence> path = impl->GetPath();
    bool matched = false;
    if (ND_SimpRep_J03* single = ND_SimpRep_J03::cast(rep.GetPtr())) {
        matched = loader_rep_matches(single, path);
    } else if (ND_SimpRepArray_L01* array = ND_SimpRepArray_L01::cast(rep.GetPtr())) {
        for (int32_t i = 0, n = array->GetCount(); i < n && !matched; ++i)
            matched = loader_rep_matches(array->Get(i), path);
    }
    if (matched)
        GraphOf(model.GetPtr()).Mark(model->GetId());
    return true;
}

// ---- Nodes -----------------------------------------------------------------------------------

kkAssemblyNode::kkAssemblyNode(kkAssemblyLoader& loader, xrchandle<KWTalvexAssembly> assembly)
    : loader_(loader), assembly_(assembly) {}

kkAssemblyNode::~kkAssemblyNode() = default;

bool kkAssemblyNode::CreateComponentModelGraph(const xrchandle<KCStreamFactory>& factory) {
    if (kkAssemblyLoaderDebug())
        dbg_print_info("CreateComponentModelGraph", "CreateComponentModelGraph: assembly: %d\n",
                       assembly_->GetId());
    xrchandle<KComponentList> components = assembly_->GetComponentList();
    for (int i = 0, n = components->GetCount(); i < n; ++i) {
        xrchandle<KTalvexComponent> component(
            KTalvexComponent::softcast(components->Get(i).GetPtr()));
        if (component.IsNull())
            continue;
        if (component->GetSimplifiedRepresentationAction() ==
            KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE)
            continue;
        if (loader_.FindLoadedComponentModel(component.GetPtr(), false))
            continue;
        if (!loader_.LoadComponent(factory, component.GetPtr())) {
            if (loader_.Options()->GetIgnoreMissingModels())
                continue;
            return false;
        }
        xrchandle<KAssembly> sub = component->GetAssembly();
        if (sub.IsNull())
            continue;
        KWTalvexAssembly_i* sub_impl = kkTalvexAssemblyImplOf(sub.GetPtr());
        if (sub_impl != nullptr)
            sub_impl->ActivateCutDescriptors();
        kkAssemblyNode* node = loader_.GetNode(xrchandle<KModel>(sub.GetPtr()));
        loader_.Descend(loader_base_name(component->GetName()));
        const bool loaded = node->CreateComponentModelGraph(factory);
        loader_.Ascend();
        if (!loaded)
            return false;
    }
    if (loader_.Options()->GetApplyAssemFeatures()) {
        KWTalvexAssembly_i* self = kkTalvexAssemblyImplOf(assembly_.GetPtr());
        xrchandle<KAssemCutDescriptorList> cuts = assembly_->GetAssemCutDescriptorList();
        int32_t kept = 0;
        for (int i = 0, n = cuts->GetCount(); i < n; ++i) {
            if (ResolveCutPath(cuts->Get(i), 0, factory)) {
                ++kept;
            } else if (self != nullptr) {
                self->RemoveCutDescriptor(kept);
            }
        }
    }
    return true;
}

bool kkAssemblyNode::ResolveCutPath(const xrchandle<KAssemCutDescriptor>& descriptor, int32_t depth,
                                    const xrchandle<KCStreamFactory>& factory) {
    xrchandle<xintsequence> path = descriptor->GetPath();
    if (path.IsNull() || depth >= path->GetCount())
        return false;
    xrchandle<KTalvexComponent> component = assembly_->GetComponentById(path->Get(depth));
    if (component.IsNull())
        return false;
    xrchandle<KModel> model = component->GetModel();
    if (model.IsNull())
        return false;
    kkComponentModelGraph& graph = loader_.GraphOf(model.GetPtr());
    xrchandle<KModel> target = model;
    if (graph.UseCount(model->GetId()) != 1) {
        // Shared with other components of this load: this occurrence gets a copy of its own.
        loader_.LoadComponent(factory, component.GetPtr());
        target = component->GetModel();
        if (model->GetType() == KMODEL_TYPE_ASSEMBLY && !target.IsNull() && target != model) {
            loader_.GetNode(target)->ShareComponentModels(model);
            if (KWTalvexAssembly_i* copy = kkTalvexAssemblyImplOf(target.GetPtr()))
                copy->SetCutPath(path, depth + 1);
        }
        graph.Decrease(model->GetId());
    } else if (model->GetType() == KMODEL_TYPE_ASSEMBLY) {
        if (KWTalvexAssembly_i* sub = kkTalvexAssemblyImplOf(model.GetPtr()))
            sub->SetCutPath(path, depth + 1);
    }
    if (target.IsNull() || target->GetType() != KMODEL_TYPE_ASSEMBLY)
        return true;
    return loader_.GetNode(target)->ResolveCutPath(descriptor, depth + 1, factory);
}

void kkAssemblyNode::ShareComponentModels(const xrchandle<KModel>& other) {
    KAssembly* other_assembly = KAssembly::softcast(other.GetPtr());
    if (other_assembly == nullptr)
        return;
    xrchandle<KComponentList> mine = assembly_->GetComponentList();
    xrchandle<KComponentList> theirs = other_assembly->GetComponentList();
    const int n = std::min(mine->GetCount(), theirs->GetCount());
    for (int i = 0; i < n; ++i) {
        KTalvexComponent_i* to = kkTalvexComponentImplOf(mine->Get(i).GetPtr());
        KTalvexComponent_i* from = kkTalvexComponentImplOf(theirs->Get(i).GetPtr());
        if (to == nullptr || from == nullptr)
            continue;
        if (to->GetSimplifiedRepresentationAction() == KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE ||
            from->GetSimplifiedRepresentationAction() == KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE)
            continue;
        // A component left without a model gives nothing to share: the copy's component keeps
        // what it has, and no count changes.
        xrchandle<KModel> model = from->GetModel();
        if (model.IsNull())
            continue;
        to->SetModel_i(model);
        loader_.GraphOf(model.GetPtr()).Increase(model->GetId());
    }
}

bool kkAssemblyNode::ApplyAssemblyCuts() {
    xrchandle<KComponentList> components = assembly_->GetComponentList();
    for (int i = 0, n = components->GetCount(); i < n; ++i) {
        xrchandle<KModel> model = components->Get(i)->GetModel();
        if (model.IsNull() || KWTalvexAssembly::softcast(model.GetPtr()) == nullptr)
            continue;
        if (!loader_.GetNode(model)->ApplyAssemblyCuts())
            return false;
    }
    xrchandle<KAssemCutDescriptorList> cuts = assembly_->GetAssemCutDescriptorList();
    KWTalvexAssembly_i* self = kkTalvexAssemblyImplOf(assembly_.GetPtr());
    for (int i = 0, n = cuts->GetCount(); i < n; ++i) {
        xrchandle<KAssemCutDescriptor> cut = cuts->Get(i);
        KAssemCutDescriptor_i* cut_impl = kkCutDescriptorImplOf(cut.GetPtr());
        if (cut_impl == nullptr || cut_impl->GetState() != 1)
            continue;
        xrchandle<KTalvexComponent> last = cut->GetLastComponent();
        if (last.IsNull())
            ThrowKernelError(kLoaderBadAssembly);
        xrchandle<xintsequence> start =
            self != nullptr ? self->GetPath() : xrchandle<xintsequence>(xintsequence::create());
        xrchandle<xintsequence> end(xintsequence::create());
        for (int j = 0, m = start->GetCount(); j < m; ++j)
            end->Append(start->Get(j));
        xrchandle<xintsequence> own = cut->GetPath();
        for (int j = 0, m = own->GetCount(); j < m; ++j)
            end->Append(own->Get(j));
        KTalvexComponent_i* last_impl = kkTalvexComponentImplOf(last.GetPtr());
        if (last_impl != nullptr && last_impl->IsAccelerator() &&
            !last_impl->IsAcceleratorLoaded()) {
            loader_.AddFailure(start, end, KK_ASSEM_CUT_ON_GENERIC);
            continue;
        }
        xrchandle<KModel> model = last->GetModel();
        if (model.IsNull())
            ThrowKernelError(kLoaderBadAssembly);
        if (!kkApplyAssemblyCut(model, cut).IsNull())
            continue;
        loader_.AddFailure(start, end, KK_ASSEM_CUT_FAILED);
        if (loader_.Options()->GetHandleAssemFeatures() == KFAILED_ASSEM_FEATURE_FAIL)
            return false;
    }
    return true;
}

// ---- Debug switch and the cut of a model
// ---------------------------------------------------------

namespace {
bool g_loader_debug = false;
} // namespace

bool kkAssemblyLoaderDebug() {
    return g_loader_debug;
}

void kkSetAssemblyLoaderDebug(bool on) {
    g_loader_debug = on;
}

xrchandle<KFeature> kkApplyAssemblyCut(const xrchandle<KModel>& model,
                                       const xrchandle<KAssemCutDescriptor>&) {
    // The writable model's cut operation (the feature that cuts the model) comes with the
    // feature families; until then no cut results.
    if (KWModel::softcast(model.GetPtr()) == nullptr)
        ThrowKernelError(kLoaderBadAssembly);
    return xrchandle<KFeature>();
}

void kkAssemblyLoader::Descend(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    descending_.push_back(upper);
}

bool kkAssemblyLoader::IsDescending(const std::string& name) const {
    const std::string upper = loader_upper(name);
    return std::find(descending_.begin(), descending_.end(), upper) != descending_.end();
}

void kkAssemblyLoader::Ascend() {
    if (!descending_.empty())
        descending_.pop_back();
}
