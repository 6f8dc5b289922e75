// The assembly model objects (KModel_i.h).
#include <zk/KModel_i.h>

#include <qb/kexceptions.h>

namespace {

KComponent_i* kasm_component_impl(KComponent* component) {
    if (component == nullptr)
        return nullptr;
    auto* impl = static_cast<kkImplPart*>(component->_CastToImpl());
    if (impl == nullptr || impl->IsJournalWrapper())
        return nullptr;
    return dynamic_cast<KComponent_i*>(impl);
}

} // namespace

KAssembly_i::KAssembly_i(sld_part* part, double value, bool flag)
    : KModel_i(part), value_(value), flag_(flag) {}

KAssembly_i::~KAssembly_i() {
    // The components die while this object is still an assembly.
    EraseFromDestructor();
}

void KAssembly_i::AppendComponent(xrchandle<KComponent> component) {
    CheckNotErased();
    if (component.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    components_.push_back(component);
}

void KAssembly_i::ClearComponents() {
    CheckNotErased();
    components_.clear();
}

xrchandle<KComponentList> KAssembly_i::GetComponentList() {
    CheckNotErased();
    xrchandle<KComponentList> list(KComponentList::create());
    for (const xrchandle<KComponent>& component : components_)
        list->Append(component);
    return list;
}

void KAssembly_i::ReleaseKernelModel() {
    // The assembly's own entry goes first: when it cannot go (components of other assemblies
    // use it) nothing has changed.
    KModel_i::ReleaseKernelModel();
    std::vector<xrchandle<KComponent>> components;
    components.swap(components_);
    for (const xrchandle<KComponent>& component : components)
        if (KComponent_i* impl = kasm_component_impl(component.GetPtr()))
            impl->MarkDead();
}

KWAssembly_i::KWAssembly_i(sld_part* part, double value, bool flag)
    : KAssembly_i(part, value, flag) {}

KWAssembly_i::~KWAssembly_i() = default;
