// The writable Talvex assembly: its components read from the part's component features, its
// place in the tree of the load, its cut descriptors and the steps of the all-levels load.
#include <zk/KTalvexAssembly_i.h>

#include <qb/kexceptions.h>
#include <qb/text.h>
#include <store/feat_access.h>
#include <store/part.h>
#include <store/part_schema.h>
#include <store/part_subrecords.h>
#include <zk/kkModelRegistry.h>

#include <quarnel/KComponentList.h>

namespace {

// The component feature's model name in UTF-8; empty when it has none.
xstring talvex_component_model_name(const comp_data* data) {
    if (data->model_ptr == nullptr)
        return xstring("");
    char name[4 * OBJECT_NAME_LEN + 1] = {};
    wstostr(data->model_ptr->name, name, sizeof name);
    return xstring(name);
}

} // namespace

KWTalvexAssembly_i::KWTalvexAssembly_i(sld_part* part, double value, bool flag,
                                       xrchandle<xobject> simplified_rep,
                                       xrchandle<xintsequence> path)
    : KWAssembly_i(part, value, flag), simplified_rep_(simplified_rep),
      path_(path.IsNull() ? xrchandle<xintsequence>(xintsequence::create()) : path) {
    if (flag)
        ReadComponentFeatures();
}

KWTalvexAssembly_i::~KWTalvexAssembly_i() {
    EraseFromDestructor();
}

void KWTalvexAssembly_i::ReadComponentFeatures() {
    sld_part* part = GetPart();
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
        if (feat_form_type(f) != kkComponentFeatureType || f->dat_ptr == nullptr)
            continue;
        const auto* data = static_cast<const comp_data*>(f->dat_ptr);
        if (data->type != FEAT_DAT_COMPONENT || data->model_ptr == nullptr)
            continue;
        const KModelType kind =
            static_cast<KModelType>(kkInterfaceModelKind(data->model_ptr->type));
        AppendComponent(xrchandle<KComponent>(new KTalvexComponent_i(
            this, f->id, talvex_component_model_name(data), kind, xstring(""))));
    }
}

void KWTalvexAssembly_i::ReleaseKernelModel() {
    xrchandle<KComponentList> components = GetComponentList();
    KWAssembly_i::ReleaseKernelModel();
    for (int i = 0, n = components->GetCount(); i < n; ++i) {
        if (KTalvexComponent_i* component = kkTalvexComponentImplOf(components->Get(i).GetPtr())) {
            component->SetModel_i(nullptr);
            component->ForgetOwner();
            component->SetInvalid();
        }
    }
    cuts_.clear();
}

xrchandle<KAssemCutDescriptorList> KWTalvexAssembly_i::GetAssemCutDescriptorList() {
    CheckNotErased();
    xrchandle<KAssemCutDescriptorList> list(KAssemCutDescriptorList::create());
    for (const xrchandle<KAssemCutDescriptor>& cut : cuts_)
        list->Append(cut);
    return list;
}

xrchandle<KTalvexComponent> KWTalvexAssembly_i::GetComponentById(int id) {
    xrchandle<KComponentList> components = GetComponentList();
    for (int i = 0, n = components->GetCount(); i < n; ++i) {
        KTalvexComponent_i* component = kkTalvexComponentImplOf(components->Get(i).GetPtr());
        if (component != nullptr && component->GetId() == id)
            return xrchandle<KTalvexComponent>(component);
    }
    return xrchandle<KTalvexComponent>();
}

xrchandle<KTalvexComponent> KWTalvexAssembly_i::GetComponentInTree(xrchandle<xintsequence> path) {
    CheckNotErased();
    if (path.IsNull() || path->GetCount() == 0)
        return xrchandle<KTalvexComponent>();
    KWTalvexAssembly_i* assembly = this;
    xrchandle<KTalvexComponent> component;
    for (int i = 0, n = path->GetCount(); i < n; ++i) {
        if (assembly == nullptr)
            return xrchandle<KTalvexComponent>();
        component = assembly->GetComponentById(path->Get(i));
        if (component.IsNull())
            return component;
        assembly = kkTalvexAssemblyImplOf(component->GetModel().GetPtr());
    }
    return component;
}

void KWTalvexAssembly_i::ActivateCutDescriptors() {
    for (const xrchandle<KAssemCutDescriptor>& cut : cuts_)
        if (KAssemCutDescriptor_i* impl = kkCutDescriptorImplOf(cut.GetPtr()))
            impl->SetState(1);
}

void KWTalvexAssembly_i::AppendCutDescriptor(xrchandle<KAssemCutDescriptor> descriptor) {
    if (!descriptor.IsNull())
        cuts_.push_back(descriptor);
}

void KWTalvexAssembly_i::RemoveCutDescriptor(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(cuts_.size()))
        cuts_.erase(cuts_.begin() + index);
}

void KWTalvexAssembly_i::PostLoad() {
    xrchandle<KComponentList> components = GetComponentList();
    for (int i = 0, n = components->GetCount(); i < n; ++i) {
        xrchandle<KComponent> component = components->Get(i);
        xrchandle<KModel> model = component->GetModel();
        if (model.IsNull() || model->GetType() != KMODEL_TYPE_ASSEMBLY)
            continue;
        KWTalvexAssembly_i* sub = kkTalvexAssemblyImplOf(model.GetPtr());
        if (sub == nullptr)
            ThrowKernelError(kkErrTalvexBadRecord);
        sub->PostLoad();
    }
}

void KWTalvexAssembly_i::SetCutPath(xrchandle<xintsequence> path, int32_t level) {
    cut_paths_.emplace_back(level, path);
}

KWTalvexAssembly_i* kkTalvexAssemblyImplOf(xobject* object) {
    KTalvexAssembly* assembly = KTalvexAssembly::softcast(object);
    if (assembly == nullptr)
        return nullptr;
    auto* impl = static_cast<kkImplPart*>(assembly->_CastToImpl());
    if (impl == nullptr || impl->IsJournalWrapper())
        return nullptr;
    return dynamic_cast<KWTalvexAssembly_i*>(impl);
}

xrchandle<KTalvexAssembly> kkCreateWTalvexAssembly(sld_part* part, double value, bool flag,
                                                   xrchandle<xobject> simplified_rep,
                                                   xrchandle<xintsequence> path) {
    if (part == nullptr)
        ThrowKernelError(kkErrTalvexBadRecord);
    return xrchandle<KTalvexAssembly>(
        new KWTalvexAssembly_i(part, value, flag, simplified_rep, path));
}
