// Assembly flattening (kkFlatten.h).
#include <zk/kkFlatten.h>

#include <zk/KModel_i.h>
#include <zk/kkConvert.h>

#include <qb/kexceptions.h>
#include <qb/tfa.h>
#include <quarnel/KBody.h>
#include <quarnel/KTalvexComponent.h>

namespace {

// A component made by the flattened walk.
xrchandle<KComponent> flat_new_component(xrchandle<KModel> model, xrchandle<KMatrix3D> placement,
                                         double density, double mass_units) {
    return xrchandle<KComponent>(new KComponent_i(model, placement, density, mass_units, 1.0));
}

// A sub-assembly that the simplified representation leaves out, with everything below it.
bool flat_is_excluded(const xrchandle<KComponent>& component) {
    KTalvexComponent* talvex = KTalvexComponent::softcast(component.GetPtr());
    return talvex != nullptr &&
           talvex->GetSimplifiedRepresentationAction() == KSIMPLIFIED_REPRESENTATION_ACTION_EXCLUDE;
}

// The name part of a component name: folder, extension and version dropped. Empty when the
// name does not split.
std::string flat_bare_name(const char* full) {
    char name[1024];
    int32_t version = 0;
    if (tfa_parse_to_components(full, nullptr, 0, name, sizeof name, nullptr, 0, &version) !=
        TFA_OK)
        return std::string();
    return std::string(name);
}

void flat_append_all(xrchandle<KComponentList>& to, const xrchandle<KComponentList>& from) {
    if (from.IsNull())
        return;
    const int n = from->GetCount();
    for (int i = 0; i < n; ++i)
        to->Append(from->Get(i));
}

} // namespace

xrchandle<KComponentList> kkFlattenAssembly(xrchandle<KAssembly> assembly,
                                            xrchandle<KMatrix3D> placement, bool plain) {
    if (assembly.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    xrchandle<KComponentList> out(KComponentList::create());
    if (!assembly->GetSolidBody().IsNull())
        out->Append(flat_new_component(xrchandle<KModel>(assembly.GetPtr()), nullptr, 1.0, 1.0));
    flat_append_all(out, kkFlattenComponents(assembly, placement, plain));
    return out;
}

xrchandle<KComponentList> kkFlattenComponents(xrchandle<KAssembly> assembly,
                                              xrchandle<KMatrix3D> placement, bool plain) {
    if (assembly.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    xrchandle<KComponentList> components = assembly->GetComponentList();
    if (components.IsNull())
        return xrchandle<KComponentList>();
    xrchandle<KComponentList> out(KComponentList::create());
    const int n = components->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KComponent> component = components->Get(i);
        if (component.IsNull() || flat_is_excluded(component))
            continue;
        xrchandle<KMatrix3D> accumulated;
        if (!plain) {
            accumulated = component->GetTransform();
            if (!placement.IsNull())
                accumulated = kkMatrixProduct(accumulated, placement);
        }
        xrchandle<KAssembly> sub = component->GetAssembly();
        if (!sub.IsNull()) {
            if (!sub->GetSolidBody().IsNull())
                out->Append(plain ? component
                                  : flat_new_component(xrchandle<KModel>(sub.GetPtr()), accumulated,
                                                       component->GetDensity(),
                                                       component->GetMassUnits()));
            flat_append_all(out, kkFlattenComponents(sub, accumulated, plain));
            continue;
        }
        if (plain) {
            out->Append(component);
            continue;
        }
        xrchandle<KModel> model = component->GetModel();
        if (model.IsNull())
            continue;
        xrchandle<KComponent> leaf = flat_new_component(model, accumulated, component->GetDensity(),
                                                        component->GetMassUnits());
        leaf->SetBody(component->GetBody());
        const xstring name = component->GetName();
        if (!name.isEmpty()) {
            const std::string bare = flat_bare_name(name.c_str());
            leaf->SetName(bare.c_str());
        }
        out->Append(leaf);
    }
    return out;
}

xrchandle<KComponentList> kkComponentLeaves(xrchandle<KComponent> component) {
    if (component.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    xrchandle<KAssembly> assembly = component->GetAssembly();
    if (!assembly.IsNull())
        return kkFlattenAssembly(assembly, component->GetTransform(), false);
    xrchandle<KComponentList> out(KComponentList::create());
    out->Append(component);
    return out;
}
