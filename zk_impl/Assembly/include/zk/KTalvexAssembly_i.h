// Talvex assemblies and their components. A Talvex assembly is a writable assembly that knows
// where it stands in the tree of the top assembly it was loaded for (its path of component ids
// from the top) and the simplified representation of that load; its components are read from the
// assembly's component features, each naming the model it places by name and kind. A component's
// model is brought in later, by the all-levels load.
#pragma once
#include <stdint.h>

#include <vector>

#include <qb/kimpl.h>
#include <qb/xsequence.h>
#include <quarnel/KAssemCutDescriptorList.h>
#include <quarnel/KSession_enums.h>
#include <quarnel_unbuilt/KAssemCutDescriptor_unbuilt.h>
#include <quarnel_unbuilt/KTalvexComponent_unbuilt.h>
#include <quarnel_unbuilt/KWTalvexAssembly_unbuilt.h>
#include <zk/KModel_i.h>

class KWTalvexAssembly_i;

// Kernel errors of the Talvex objects.
inline constexpr int32_t kkErrTalvexBadRecord = 10023;
inline constexpr int32_t kkErrTalvexInvalid = 10060;

// The feature type of an assembly component.
inline constexpr int32_t kkComponentFeatureType = 1000;

class KTalvexComponent_i : public KObj_i, public virtual KTalvexComponent_unbuilt {
public:
    // A component of `owner` (not held: the assembly holds its components) with its id, the
    // name and interface kind of the model it places, and the accelerator name (empty when the
    // component refers to no accelerator file).
    KTalvexComponent_i(KWTalvexAssembly_i* owner, int32_t id, const xstring& model_name,
                       KModelType type, const xstring& accelerator_name);
    ~KTalvexComponent_i() override;

    KTalvexComponent_i(const KTalvexComponent_i&) = delete;
    KTalvexComponent_i& operator=(const KTalvexComponent_i&) = delete;

    int GetId() override;
    KItemType GetItemType() override;
    xrchandle<KModel> GetModel() override;
    KModelType GetType() override;
    xstring GetName() override;
    // The component's model when it is an assembly, else null.
    xrchandle<KAssembly> GetAssembly() override;
    // Always kernel error 10023: a Talvex component keeps the name and kind it was read with.
    void SetNameAndType(const char* name, KModelType type) override;
    xstring GetGenericName() override;
    xstring GetAcceleratorName() override;
    xrchandle<KTalvexAssembly> GetTalvexAssembly() override;
    KSimplifiedRepresentationType GetSimplifiedRepresentationType() override;
    KSimplifiedRepresentationAction GetSimplifiedRepresentationAction() override;

    // Throws kernel error 10060 once the component is invalid.
    void CheckValid() const;
    void SetInvalid() { invalid_ = true; }
    // The names under which the session finds the component's model.
    xstring GetModelName() const { return model_name_; }
    xstring GetAcceleratorModelName() const { return accelerator_name_; }
    bool IsAccelerator() const { return !accelerator_name_.isEmpty(); }
    bool IsAcceleratorLoaded() const { return accelerator_loaded_; }
    void SetAcceleratorLoaded(bool loaded) { accelerator_loaded_ = loaded; }
    // Gives the component its model (null leaves it without one).
    void SetModel_i(xrchandle<KModel> model) { model_ = model; }
    void SetSimplifiedRepresentation(KSimplifiedRepresentationType type,
                                     KSimplifiedRepresentationAction action);
    // The assembly the component belongs to, null once that assembly has gone.
    KWTalvexAssembly_i* GetOwner() const { return owner_; }
    void ForgetOwner() { owner_ = nullptr; }
    // The owner's path followed by the component's id: the path a sub-assembly read for this
    // component keeps.
    xrchandle<xintsequence> GetPath() const;

private:
    KWTalvexAssembly_i* owner_;
    int32_t id_;
    xstring model_name_;
    KModelType type_;
    xstring accelerator_name_;
    xrchandle<KModel> model_;
    KSimplifiedRepresentationType rep_type_ = KSIMPLIFIED_REPRESENTATION_MASTER;
    KSimplifiedRepresentationAction rep_action_ = KSIMPLIFIED_REPRESENTATION_ACTION_INCLUDE;
    bool accelerator_loaded_ = false;
    bool invalid_ = false;
};

// A cut of an assembly: a feature of the assembly that cuts the models along a path of component
// ids. Its state 1 makes it active.
class KAssemCutDescriptor_i : public KCommon_i, public virtual KAssemCutDescriptor_unbuilt {
public:
    KAssemCutDescriptor_i(KWTalvexAssembly_i* assembly, xrchandle<KFeature> feature,
                          xrchandle<xintsequence> path);
    ~KAssemCutDescriptor_i() override;

    xrchandle<xintsequence> GetPath() override;
    xrchandle<KFeature> GetOriginalFeature() override;
    xrchandle<KTalvexAssembly> GetAssembly() override;
    // The component at the end of the path, found down the tree from the assembly; null when
    // the path cannot be followed.
    xrchandle<KTalvexComponent> GetLastComponent() override;

    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }

private:
    KWTalvexAssembly_i* assembly_;
    xrchandle<KFeature> feature_;
    xrchandle<xintsequence> path_;
    int32_t state_ = 0;
};

class KWTalvexAssembly_i : public KWAssembly_i, public virtual KWTalvexAssembly_unbuilt {
public:
    // Kernel error 10023 for a null part. With `flag` set the components are read from the
    // part's component features. The simplified representation may be null; a null path gives
    // an empty one (a top assembly).
    KWTalvexAssembly_i(sld_part* part, double value, bool flag, xrchandle<xobject> simplified_rep,
                       xrchandle<xintsequence> path);
    ~KWTalvexAssembly_i() override;

    xrchandle<KAssemCutDescriptorList> GetAssemCutDescriptorList() override;
    xrchandle<KTalvexComponent> GetComponentById(int id) override;
    xrchandle<KTalvexComponent> GetComponentInTree(xrchandle<xintsequence> path) override;

    // The component path from the top assembly, and the simplified representation of the load.
    xrchandle<xintsequence> GetPath() const { return path_; }
    xrchandle<xobject> GetSimplifiedRep() const { return simplified_rep_; }
    // Makes every cut descriptor active (state 1).
    void ActivateCutDescriptors();
    void AppendCutDescriptor(xrchandle<KAssemCutDescriptor> descriptor);
    void RemoveCutDescriptor(int32_t index);
    // The post-load step over this assembly and its sub-assemblies: kernel error 10023 for a
    // sub-model that is not a Talvex assembly.
    void PostLoad();
    // The post-cut step: nothing is left to do once the cuts are applied.
    void PostCut() {}
    // Keeps the cut path handed down for `level` (the part of the path below this assembly).
    void SetCutPath(xrchandle<xintsequence> path, int32_t level);
    int32_t GetCutPathCount() const { return static_cast<int32_t>(cut_paths_.size()); }

protected:
    // The components leave their models' entries with the assembly.
    void ReleaseKernelModel() override;

private:
    void ReadComponentFeatures();

    xrchandle<xobject> simplified_rep_;
    xrchandle<xintsequence> path_;
    std::vector<xrchandle<KAssemCutDescriptor>> cuts_;
    std::vector<std::pair<int32_t, xrchandle<xintsequence>>> cut_paths_;
};

// The Talvex assembly object behind a handle; null for anything else (journal proxies too).
KWTalvexAssembly_i* kkTalvexAssemblyImplOf(xobject* object);
KTalvexComponent_i* kkTalvexComponentImplOf(xobject* object);
KAssemCutDescriptor_i* kkCutDescriptorImplOf(xobject* object);

// The writable Talvex assembly factory: kernel error 10023 for a null part, else a new
// KWTalvexAssembly_i after its post-construction step.
xrchandle<KTalvexAssembly> kkCreateWTalvexAssembly(sld_part* part, double value, bool flag,
                                                   xrchandle<xobject> simplified_rep,
                                                   xrchandle<xintsequence> path);
