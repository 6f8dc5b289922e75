// The model objects the session hands out: the model over a kernel part (KModel_i), its
// writable kind (KWModelImpl), the assembly (KAssembly_i, KWAssembly_i) and the component that
// places a model in an assembly (KComponent_i).
//
// A model object wraps one kernel model record (sld_part), is listed in the session's model
// registry under its name and kind from its construction until it is erased, and keeps a pointer
// to its registry entry. Erasing it takes it out of the registry and frees its kernel record;
// after that every operation but IsErased fails with kernel error 10060.
//
// A component refers to the registry entry of its model (a user of the entry), so that a model
// that components use cannot be erased, and a component follows its entry when the model is
// replaced.
#pragma once
#include <stdint.h>

#include <vector>

#include <qb/kimpl.h>
#include <quarnel/KComponentList.h>
#include <quarnel_unbuilt/KAssembly_unbuilt.h>
#include <quarnel_unbuilt/KComponent_unbuilt.h>
#include <quarnel_unbuilt/KModel_unbuilt.h>
#include <quarnel_unbuilt/KWAssembly_unbuilt.h>
#include <quarnel_unbuilt/KWModel_unbuilt.h>
#include <zk/kkModelRegistry.h>

struct sld_part;

// Kernel errors of the model objects.
inline constexpr int32_t kkErrModelErased = 10060; // an erased model or a dead component
inline constexpr int32_t kkErrBadModelRecord = 10023;

class KModel_i : public KCommon_i, public virtual KModel_unbuilt {
public:
    // Wraps `part` (not null) and lists the model in the session's registry under the part's
    // name and kind; the registry entry then holds a reference on the new object.
    explicit KModel_i(sld_part* part);
    ~KModel_i() override;

    KModel_i(const KModel_i&) = delete;
    KModel_i& operator=(const KModel_i&) = delete;

    // Identity and name.
    xstring GetName() override;
    // Refuses a null name or one with a full stop (invalid argument 1, code 1), a name another
    // model of the same kind has (invalid argument 1, code 15) and a model without a name list
    // item (kernel error 10023); stores the name in upper case and renames the registry entry.
    void SetName(const char* name) override;
    int32_t GetId() override;
    KModelType GetType() override;
    bool IsErased() override;
    KLengthUnits GetLengthUnit() override;

    // Throws kernel error 10060 once the model is erased.
    void CheckNotErased() const;
    // Erases once: a second call does nothing.
    void Erase();
    // The kernel part, null once erased.
    sld_part* GetPart() const { return part_; }
    // The registry entry, null once erased.
    kkModelEntry* GetSessionEntry() const { return entry_; }
    // Sets the part's length unit from an interface unit code (KLengthUnits).
    void SetLengthUnitImpl(int32_t unit);

protected:
    // Ends the kernel model: out of the registry, the record freed, the current part cleared
    // when it was this record.
    virtual void ReleaseKernelModel();
    // Erase for a destructor: the object has no reference left.
    void EraseFromDestructor() noexcept;

private:
    sld_part* part_ = nullptr;
    kkModelEntry* entry_ = nullptr;
    bool erased_ = false;
    int32_t kind_ = kkKindOther;
};

// The writable model: the read-only model with the writable interface, whose operations come
// with the model subsystem.
class KWModelImpl : public KModel_i, public virtual KWModel_unbuilt {
public:
    explicit KWModelImpl(sld_part* part);
    ~KWModelImpl() override;
};

// An assembly model: the model with its list of components.
class KAssembly_i : public KModel_i, public virtual KAssembly_unbuilt {
public:
    // Kernel error 10023 for a null part. `value` and `flag` are the scale and rebuild switch of
    // the assembly factories, kept for the assembly subsystem.
    KAssembly_i(sld_part* part, double value, bool flag);
    ~KAssembly_i() override;

    void AppendComponent(xrchandle<KComponent> component) override;
    void ClearComponents() override;
    xrchandle<KComponentList> GetComponentList() override;

protected:
    // Its components die first: they leave their models' registry entries.
    void ReleaseKernelModel() override;

private:
    std::vector<xrchandle<KComponent>> components_;
    double value_;
    bool flag_;
};

class KWAssembly_i : public KAssembly_i, public virtual KWAssembly_unbuilt {
public:
    KWAssembly_i(sld_part* part, double value, bool flag);
    ~KWAssembly_i() override;
};

// A component: a model placed by a transform, with its density and unit factors.
class KComponent_i : public KObj_i, public virtual KComponent_unbuilt, public kkModelUser {
public:
    // Kernel error 10023 for a null model. A null transform places the model as it is.
    KComponent_i(xrchandle<KModel> model, xrchandle<KMatrix3D> transform, double density,
                 double mass_units, double length_units);
    ~KComponent_i() override;

    KComponent_i(const KComponent_i&) = delete;
    KComponent_i& operator=(const KComponent_i&) = delete;

    xrchandle<KBody> GetBody() override;
    void SetBody(xrchandle<KBody> body) override;
    xrchandle<KModel> GetModel() override;
    xrchandle<KMatrix3D> GetTransform() override;
    double GetDensity() override;
    double GetMassUnits() override;
    double GetLengthUnits() override;
    xrchandle<KAssembly> GetAssembly() override;
    KModelType GetType() override;
    // The component's own name, empty until one is set; a null name clears it.
    xstring GetName() override;
    void SetName(const char* name) override;

    // Ends the component for good: it leaves its registry entry; every operation fails with
    // kernel error 10060 afterwards.
    void MarkDead();
    bool IsDead() const { return dead_; }
    kkModelEntry* GetModelEntry() const { return entry_; }

    void kkModelEntryChanged(kkModelEntry* entry) override;
    void kkModelEntryRenamed(kkModelEntry* entry) override;

private:
    void CheckAlive() const;

    kkModelEntry* entry_ = nullptr;
    xrchandle<KBody> body_;
    xstring name_;
    // Axes in rows 0 to 2 (each the image of one axis), the origin in row 3.
    double placement_[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    double density_;
    double mass_units_;
    double length_units_;
    bool dead_ = false;
};

// The model object behind a model handle (unwrapping nothing else); null when the handle holds
// no model implementation.
KModel_i* kkModelImplOf(KModel* model);
