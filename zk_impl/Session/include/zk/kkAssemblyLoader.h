// The all-levels assembly loader: brings in every level below a top Talvex assembly that has
// been read already. Each component's model is read through the stream factory once, or shared
// when this load has read it already; sub-assemblies are descended depth first; components that
// the top assembly's simplified representation excludes are skipped; accelerator components fall
// back to their generic model when the options allow; cuts are resolved along their component
// paths (a shared sub-assembly on such a path gets a copy of its own) and applied bottom-up.
// Every failure is appended to the caller's failure list at once; the options decide whether it
// stops the load. The loader lives for one load; the models it read stay in the session.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <qb/xsequence.h>

#include <quarnel/KAssemCutDescriptor.h>
#include <quarnel/KAssemLoadFailureList.h>
#include <quarnel/KLoadOptions.h>
#include <quarnel/KModel.h>
#include <quarnel/KSession_enums.h>
#include <quarnel/KTalvexComponent.h>
#include <quarnel/KWSession_enums.h>
#include <quarnel/KWTalvexAssembly.h>

class KCStreamFactory;
class KFeature;
class kkAssemblyLoader;

// Stream kinds asked of a stream factory for a model.
enum kkModelStreamKind : int32_t {
    KK_STREAM_PART = 0,
    KK_STREAM_ASSEMBLY = 1,
    KK_STREAM_PART_ACCELERATOR = 2,
    KK_STREAM_ASSEMBLY_ACCELERATOR = 3,
};

// Use counts, registrations and marks of the models of one class of model type, keyed by model
// id in sorted arrays.
class kkComponentModelGraph {
public:
    kkComponentModelGraph();
    ~kkComponentModelGraph();
    kkComponentModelGraph(const kkComponentModelGraph&) = delete;
    kkComponentModelGraph& operator=(const kkComponentModelGraph&) = delete;

    // The number of components of this load that use the model; 0 when it is not in the graph.
    int32_t UseCount(int32_t id) const;
    // A model this load has just read: use count 1. A second registration of one id throws
    // ThrowSimple(100).
    void Register(int32_t id);
    void Increase(int32_t id);
    // ThrowSimple(100) unless the use count is above 1.
    void Decrease(int32_t id);
    void Mark(int32_t id);
    bool IsMarked(int32_t id) const;

private:
    struct Tables;
    std::unique_ptr<Tables> tables_;
};

// One writable Talvex assembly met by the load, with the operations of the load on it.
class kkAssemblyNode {
public:
    kkAssemblyNode(kkAssemblyLoader& loader, xrchandle<KWTalvexAssembly> assembly);
    ~kkAssemblyNode();

    KWTalvexAssembly* GetAssembly() const { return assembly_.GetPtr(); }

    bool CreateComponentModelGraph(const xrchandle<KCStreamFactory>& factory);
    bool ResolveCutPath(const xrchandle<KAssemCutDescriptor>& descriptor, int32_t depth,
                        const xrchandle<KCStreamFactory>& factory);
    void ShareComponentModels(const xrchandle<KModel>& other);
    bool ApplyAssemblyCuts();

private:
    kkAssemblyLoader& loader_;
    xrchandle<KWTalvexAssembly> assembly_;
};

class kkAssemblyLoader {
public:
    // Both handles are kept for the load; every failure is appended to `failures`.
    kkAssemblyLoader(xrchandle<KLoadOptions> options, xrchandle<KAssemLoadFailureList> failures);
    ~kkAssemblyLoader();
    kkAssemblyLoader(const kkAssemblyLoader&) = delete;
    kkAssemblyLoader& operator=(const kkAssemblyLoader&) = delete;

    // Makes the assembly's node the top node.
    void SetTopAssembly(xrchandle<KWTalvexAssembly> assembly);
    // The node of an assembly, found by the identity of the object, appended when new. A model
    // that is not a writable Talvex assembly has none: kernel error 10023.
    kkAssemblyNode* GetNode(const xrchandle<KModel>& assembly);
    // Loads every level below the top assembly; false when the load stopped.
    bool LoadAllLevels(xrchandle<KCStreamFactory> factory);

    // The graph of a model's class of type: assemblies (type 0) apart from every other type.
    kkComponentModelGraph& GraphOf(KModel* model);

    // Reads the component's model (the accelerator when asked) and registers it in the graph.
    bool ReadComponentModel(KTalvexComponent* component, const xrchandle<KCStreamFactory>& factory,
                            bool accelerator);
    bool LoadComponent(const xrchandle<KCStreamFactory>& factory, KTalvexComponent* component);
    bool LoadComponentModel(const xrchandle<KCStreamFactory>& factory, KTalvexComponent* component);
    bool FindLoadedComponentModel(KTalvexComponent* component, bool generic);
    // Appends a failure at once: the top assembly only when the options keep a failed one.
    void AddFailure(xrchandle<xintsequence> start, xrchandle<xintsequence> end, int32_t status);

    const xrchandle<KLoadOptions>& Options() const { return options_; }
    KWTalvexAssembly* TopAssembly() const;

    // The names of the assemblies being descended, top first, so that an assembly that
    // contains itself fails as a model that cannot be read instead of being read for ever.
    void Descend(const std::string& name);
    void Ascend();
    bool IsDescending(const std::string& name) const;

private:
    xrchandle<KLoadOptions> options_;
    xrchandle<KAssemLoadFailureList> failures_;
    std::vector<std::unique_ptr<kkAssemblyNode>> nodes_;
    kkAssemblyNode* top_ = nullptr;
    kkComponentModelGraph parts_;
    kkComponentModelGraph assemblies_;
    std::vector<std::string> descending_;
};

// The switch of the loader's debug line ("CreateComponentModelGraph: assembly: <id>"); off
// unless a developer turns it on.
bool kkAssemblyLoaderDebug();
void kkSetAssemblyLoaderDebug(bool on);

// Applies an assembly cut to a writable model: the feature that results, null when the cut
// failed. Kernel error 10023 for a model that is not writable.
xrchandle<KFeature> kkApplyAssemblyCut(const xrchandle<KModel>& model,
                                       const xrchandle<KAssemCutDescriptor>& cut);
