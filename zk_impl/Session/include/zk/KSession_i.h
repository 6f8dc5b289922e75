// The session of the library: the one object through which models are loaded, created, found
// and erased, journaling is controlled, file streams are made and the session's linear tolerance
// is kept. The process has one session at a time; kernel-side code reaches it through
// kkGetSession_i and its tolerance through kkGetSessionEpsilon.
#pragma once
#include <stdint.h>

#include <set>
#include <string>

#include <qb/kimpl.h>
#include <qb/xsequence.h>
#include <quarnel_unbuilt/KSession_unbuilt.h>

#include <quarnel/KCurveDef.h>
#include <quarnel/KEdgeDef.h>
#include <quarnel/KSurface.h>
#include <quarnel/KTalvexAssembly.h>
#include <zk/KQPlugInfo_i.h>
#include <zk/kkModelRegistry.h>

struct edge_record;
struct geom_record;
struct sec_entity;
struct sld_part;

// The linear tolerance of a new session.
inline constexpr double kkSessionDefaultTolerance = 0.00001;
// The smallest linear tolerance accepted: the double one step below 9.99e-7, so that 9.99e-7
// itself, however it was computed, passes.
inline constexpr double kkSessionMinTolerance = 9.989999999999999e-7;

// Its journal proxy getter is still the implementation base's, which answers the cached proxy:
// null until the session's journal proxy class exists.
class KSession_i : public KCommon_i, public virtual KSession_unbuilt {
public:
    // Throws kernel error 10003 when a session exists already, before anything of the process
    // has changed.
    KSession_i();
    ~KSession_i() override;

    KSession_i(const KSession_i&) = delete;
    KSession_i& operator=(const KSession_i&) = delete;

    // Journal control.
    bool StartJournaling(xrchandle<KCStream> stream) override;
    bool EndJournaling() override;
    bool PauseJournaling() override;
    bool ResumeJournaling() override;
    void JournalComment(const char* text) override;

    // File streams and stream factories of the base library; the flag and the name are passed
    // to it unchanged.
    xrchandle<KCStream> CreateFileStream(const char* fileName, bool flag) override;
    xrchandle<KCStream> OpenFileStream(const char* fileName) override;
    xrchandle<KCStreamFactory> GetStreamFactory(const char* name) override;

    xrchandle<KModel> GetModelOfItem(xrchandle<KItem> item) override;
    void SetItemMonitor(xrchandle<KCItemMonitor> monitor) override;
    xstring GetKernelVersion() override;
    double GetLinearTolerance() override;

    // File-reader plug-ins. Setting a folder list forgets every plug-in known and scans the
    // folders; the list of plug-ins is null before the first folder list. Opening a file takes
    // the first plug-in declaring the file's extension that gives a stream (null when each
    // refuses); with none declaring it the folders are scanned again, then kernel error 10031.
    void SetQPlugFolderList(xrchandle<xstringsequence> folders) override;
    xrchandle<KQPlugInfoList> GetQPlugInfo() override;
    xrchandle<KQPlugStream> OpenQPlugStream(const char* fileName, const char* second,
                                            int32_t kind) override;
    // Refuses (invalid argument 1, code 1) a value below kkSessionMinTolerance, and NaN.
    void SetLinearTolerance(double tolerance) override;

    // Models: reading, creating, finding and erasing them, and components.
    xrchandle<KModel> LoadModel(xrchandle<KCStream> stream, const char* name) override;
    xrchandle<KModel> LoadModelEx(xrchandle<KCStream> stream, bool partOnly,
                                  const char* name) override;
    xrchandle<KModel> CreateModel(const char* name) override;
    xrchandle<KComponent> LoadTalvexModel(xrchandle<KCStream> stream, const char* name) override;
    xstring ReadTalvexModelBanner(xrchandle<KCStream> stream) override;
    xrchandle<KAssembly> CreateAssembly(const char* name) override;
    xrchandle<KComponent> CreateComponent(xrchandle<KModel> model, xrchandle<KMatrix3D> transform,
                                          double density, double massUnits,
                                          double lengthUnits) override;
    xrchandle<KComponent> CreateComponentFromAssembly(xrchandle<KAssembly> assembly,
                                                      xrchandle<KMatrix3D> transform,
                                                      double density, double massUnits,
                                                      double lengthUnits) override;
    xrchandle<KAssembly> LoadAssembly(xrchandle<KCStream> stream, const char* name) override;
    xrchandle<KModel> FindModel(const char* name, KModelType type) override;
    xrchandle<KModel> GetModelById(int32_t id, KModelType type) override;
    bool CanEraseModel(const char* name, KModelType type) override;
    void EraseModel(const char* name, KModelType type) override;
    xrchandle<KAssemLoadDiagnostic> CreateLoadDiagnostic() override;
    // Erases the assembly, then each model its components used that nothing else uses (an
    // assembly with all its levels); the models still in use come back as failures.
    xrchandle<KAssemEraseFailureList> EraseAssemblyAllLevels(const char* name) override;

    // The loaders the session's operations share with the writable session and the assembly
    // classes.
    // Reads a model record from `stream` as kernel type `kernel_type` under the model name
    // `name`; with `take_type`, the file's own type from its header instead. Null when nothing
    // was read; nothing read is left in the session then.
    sld_part* kkReadModelFromStream(xrchandle<KCStream> stream, int32_t kernel_type,
                                    bool header_only, const char* name, bool take_type);
    // A part (type 2) or a part accelerator (10017) read from `stream` as a model object.
    xrchandle<KModel> kkLoadTalvexModel(xrchandle<KCStream> stream, const char* name, int32_t type);
    // An assembly read from `stream`: with `simplified`, the Talvex assembly object of the
    // simplified representation given (or the pending one) and the component path.
    xrchandle<KAssembly> kkLoadAssemblyCore(xrchandle<KCStream> stream, const char* name,
                                            bool simplified, xrchandle<xobject> simplified_rep,
                                            xrchandle<xintsequence> path);
    xrchandle<KAssembly> kkLoadAssembly(xrchandle<KCStream> stream, bool simplified,
                                        const char* name);
    // True when the stream's header names version 1251 to 1269, or 1270 with a build up to
    // 2002490.
    bool kkStreamHasOldAssemblyFormat(xrchandle<KCStream> stream, const char* name);

    // The pending simplified representation: the last one a model-file read propagated, taken
    // by the next assembly load.
    static void SetPendingSimplifiedRep(xrchandle<xobject> rep);
    static xrchandle<xobject> TakePendingSimplifiedRep();

    // The item monitor set last; a null handle when none is set.
    xrchandle<KCItemMonitor> GetItemMonitor() const { return item_monitor_; }

    // Factories through which the session's load and create operations and the item objects
    // make their interface objects from kernel records. The writable session makes writable
    // objects. A definition factory given an owner handle makes the read-only object.
    virtual xrchandle<KTalvexAssembly> CreateTalvexAssemblyObject(sld_part* part, double value,
                                                                  bool flag,
                                                                  xrchandle<xobject> simplified_rep,
                                                                  xrchandle<xintsequence> path);
    virtual xrchandle<KAssembly> CreateAssemblyObject(sld_part* part, double value, bool flag);
    virtual xrchandle<KModel> CreateModelObject(sld_part* part);
    virtual void CreateCurveDefObject(xrchandle<KCurveDef>& result, sec_entity* entity,
                                      xrchandle<KCommon> owner);
    virtual void CreateEdgeDefObject(xrchandle<KEdgeDef>& result, edge_record* edge,
                                     xrchandle<KCommon> first, xrchandle<KCommon> second);
    virtual void CreateSurfaceDefObject(xrchandle<KSurface>& result, geom_record* surface,
                                        xrchandle<KCommon> owner);

private:
    // One level of EraseAssemblyAllLevels: invalid argument 1, code 15, when `name` is no
    // assembly of the session.
    void EraseAssemblyLevel(const char* name, xrchandle<KAssemEraseFailureList> failures);

    double linear_tolerance_ = kkSessionDefaultTolerance;
    xrchandle<KCItemMonitor> item_monitor_;
    // The plug-in descriptions and the folder list they were found in, null until the first
    // folder list is set; each module is examined once per folder list.
    kkQPlugState plugins_;
    // The model registry: the part table (kind 1) and the assembly table (kind 0).
    kkModelRegistry registry_;
};

// The session alive or under construction; null before start-up and after it is destroyed.
KSession_i* kkGetSession_i();

// The session's linear tolerance, the default length tolerance of the interface's methods.
// Without a session it reports and answers kkSessionDefaultTolerance.
double kkGetSessionEpsilon();
