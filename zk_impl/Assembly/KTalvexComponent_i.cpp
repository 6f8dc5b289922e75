// The Talvex component and the assembly cut descriptor.
#include <zk/KTalvexAssembly_i.h>

#include <qb/kexceptions.h>
#include <quarnel/KAssembly.h>
#include <quarnel/KFeature.h>

KTalvexComponent_i::KTalvexComponent_i(KWTalvexAssembly_i* owner, int32_t id,
                                       const xstring& model_name, KModelType type,
                                       const xstring& accelerator_name)
    : KObj_i(KOBJ_ACTIVE), owner_(owner), id_(id), model_name_(model_name), type_(type),
      accelerator_name_(accelerator_name) {}

KTalvexComponent_i::~KTalvexComponent_i() = default;

void KTalvexComponent_i::CheckValid() const {
    if (invalid_)
        ThrowKernelError(kkErrTalvexInvalid);
}

int KTalvexComponent_i::GetId() {
    CheckValid();
    return id_;
}

KItemType KTalvexComponent_i::GetItemType() {
    return KITEM_COMPONENT;
}

xrchandle<KModel> KTalvexComponent_i::GetModel() {
    CheckValid();
    return model_;
}

KModelType KTalvexComponent_i::GetType() {
    CheckValid();
    return type_;
}

xstring KTalvexComponent_i::GetName() {
    CheckValid();
    return model_name_;
}

xrchandle<KAssembly> KTalvexComponent_i::GetAssembly() {
    CheckValid();
    return xrchandle<KAssembly>(KAssembly::softcast(model_.GetPtr()));
}

void KTalvexComponent_i::SetNameAndType(const char*, KModelType) {
    ThrowKernelError(kkErrTalvexBadRecord);
}

xstring KTalvexComponent_i::GetGenericName() {
    CheckValid();
    return model_name_;
}

xstring KTalvexComponent_i::GetAcceleratorName() {
    CheckValid();
    return accelerator_name_;
}

xrchandle<KTalvexAssembly> KTalvexComponent_i::GetTalvexAssembly() {
    CheckValid();
    return xrchandle<KTalvexAssembly>(KTalvexAssembly::softcast(model_.GetPtr()));
}

KSimplifiedRepresentationType KTalvexComponent_i::GetSimplifiedRepresentationType() {
    CheckValid();
    return rep_type_;
}

KSimplifiedRepresentationAction KTalvexComponent_i::GetSimplifiedRepresentationAction() {
    CheckValid();
    return rep_action_;
}

void KTalvexComponent_i::SetSimplifiedRepresentation(KSimplifiedRepresentationType type,
                                                     KSimplifiedRepresentationAction action) {
    rep_type_ = type;
    rep_action_ = action;
}

xrchandle<xintsequence> KTalvexComponent_i::GetPath() const {
    xrchandle<xintsequence> path(xintsequence::create());
    if (owner_ != nullptr) {
        xrchandle<xintsequence> above = owner_->GetPath();
        for (int i = 0, n = above.IsNull() ? 0 : above->GetCount(); i < n; ++i)
            path->Append(above->Get(i));
    }
    path->Append(id_);
    return path;
}

KTalvexComponent_i* kkTalvexComponentImplOf(xobject* object) {
    KTalvexComponent* component = KTalvexComponent::softcast(object);
    if (component == nullptr)
        return nullptr;
    auto* impl = static_cast<kkImplPart*>(component->_CastToImpl());
    if (impl == nullptr || impl->IsJournalWrapper())
        return nullptr;
    return dynamic_cast<KTalvexComponent_i*>(impl);
}

// ---- Cut descriptors ---------------------------------------------------------------------------

KAssemCutDescriptor_i::KAssemCutDescriptor_i(KWTalvexAssembly_i* assembly,
                                             xrchandle<KFeature> feature,
                                             xrchandle<xintsequence> path)
    : assembly_(assembly), feature_(feature),
      path_(path.IsNull() ? xrchandle<xintsequence>(xintsequence::create()) : path) {}

KAssemCutDescriptor_i::~KAssemCutDescriptor_i() = default;

xrchandle<xintsequence> KAssemCutDescriptor_i::GetPath() {
    return path_;
}

xrchandle<KFeature> KAssemCutDescriptor_i::GetOriginalFeature() {
    return feature_;
}

xrchandle<KTalvexAssembly> KAssemCutDescriptor_i::GetAssembly() {
    return xrchandle<KTalvexAssembly>(assembly_);
}

xrchandle<KTalvexComponent> KAssemCutDescriptor_i::GetLastComponent() {
    if (assembly_ == nullptr)
        return xrchandle<KTalvexComponent>();
    return assembly_->GetComponentInTree(path_);
}

KAssemCutDescriptor_i* kkCutDescriptorImplOf(xobject* object) {
    KAssemCutDescriptor* descriptor = KAssemCutDescriptor::softcast(object);
    if (descriptor == nullptr)
        return nullptr;
    auto* impl = static_cast<kkImplPart*>(descriptor->_CastToImpl());
    if (impl == nullptr || impl->IsJournalWrapper())
        return nullptr;
    return dynamic_cast<KAssemCutDescriptor_i*>(impl);
}
