// The component object (KModel_i.h).
#include <zk/KModel_i.h>

#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <quarnel/KAssembly.h>

KComponent_i::KComponent_i(xrchandle<KModel> model, xrchandle<KMatrix3D> transform, double density,
                           double mass_units, double length_units)
    : KObj_i(KOBJ_ACTIVE), density_(density), mass_units_(mass_units), length_units_(length_units) {
    if (model.IsNull())
        ThrowKernelError(kkErrBadModelRecord);
    if (!transform.IsNull()) {
        // A homogeneous scale in the corner scales the whole placement.
        const double w = transform->Get(3, 3);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                placement_[i][j] = transform->Get(i, j) * w;
    }
    KModel_i* impl = kkModelImplOf(model.GetPtr());
    entry_ = impl != nullptr ? impl->GetSessionEntry() : nullptr;
    if (entry_ == nullptr)
        entry_ = kkFindOrCreateModelEntry(model->GetName().c_str(), model->GetType());
    kkEntryAddUser(entry_, this);
}

KComponent_i::~KComponent_i() {
    if (!dead_)
        MarkDead();
}

void KComponent_i::CheckAlive() const {
    if (dead_)
        ThrowKernelError(kkErrModelErased);
}

void KComponent_i::MarkDead() {
    dead_ = true;
    kkModelEntry* entry = entry_;
    entry_ = nullptr;
    if (entry == nullptr)
        return;
    kkEntryRemoveUser(entry, this);
    // An entry left with neither a model nor users has nothing more to say.
    const std::string name = entry->name;
    kkRemoveModelName(name.c_str(), entry->kind);
}

xrchandle<KBody> KComponent_i::GetBody() {
    CheckAlive();
    return body_;
}

void KComponent_i::SetBody(xrchandle<KBody> body) {
    CheckAlive();
    body_ = body;
}

xrchandle<KModel> KComponent_i::GetModel() {
    CheckAlive();
    return entry_ == nullptr ? xrchandle<KModel>() : entry_->model;
}

xrchandle<KMatrix3D> KComponent_i::GetTransform() {
    CheckAlive();
    const double(&p)[4][3] = placement_;
    return KCreateMatrix3D(p[0][0], p[0][1], p[0][2], 0.0, p[1][0], p[1][1], p[1][2], 0.0, p[2][0],
                           p[2][1], p[2][2], 0.0, p[3][0], p[3][1], p[3][2], 1.0);
}

double KComponent_i::GetDensity() {
    CheckAlive();
    return density_;
}

double KComponent_i::GetMassUnits() {
    CheckAlive();
    return mass_units_;
}

double KComponent_i::GetLengthUnits() {
    CheckAlive();
    return length_units_;
}

xrchandle<KAssembly> KComponent_i::GetAssembly() {
    CheckAlive();
    xrchandle<KModel> model = GetModel();
    return xrchandle<KAssembly>(KAssembly::softcast(model.GetPtr()));
}

KModelType KComponent_i::GetType() {
    CheckAlive();
    if (entry_ == nullptr)
        ThrowKernelError(kkErrBadModelRecord);
    return static_cast<KModelType>(entry_->kind);
}

xstring KComponent_i::GetName() {
    CheckAlive();
    return name_;
}

void KComponent_i::SetName(const char* name) {
    CheckAlive();
    name_ = name != nullptr ? xstring(name) : xstring();
}

void KComponent_i::kkModelEntryChanged(kkModelEntry*) {}

void KComponent_i::kkModelEntryRenamed(kkModelEntry*) {}
