// What went wrong while assemblies were loaded or erased: one failure of an all-levels load
// (which model or cut, where in the assembly tree, why, with a ready-made text), the client's
// collector of such failures, and one model that an all-levels erase could not erase.
#pragma once
#include <stdint.h>

#include <qb/kimpl.h>
#include <qb/xsequence.h>
#include <quarnel_unbuilt/KAssemEraseFailure_unbuilt.h>
#include <quarnel_unbuilt/KAssemLoadDiagnostic_unbuilt.h>
#include <quarnel_unbuilt/KAssemLoadFailure_unbuilt.h>

#include <quarnel/KAssemLoadFailureList.h>
#include <quarnel/KModel.h>
#include <quarnel/KTalvexAssembly.h>

// Reasons of a load failure, as GetStatus answers them.
enum kkAssemLoadStatus : int32_t {
    KK_ASSEM_MODEL_FAILED = 0,
    KK_ASSEM_ACCELERATOR_FAILED = 1,
    KK_ASSEM_GENERIC_FAILED = 2,
    KK_ASSEM_CUT_ON_GENERIC = 3,
    KK_ASSEM_CUT_FAILED = 4,
};

// The text of a load failure's reason; null for a status outside the list above.
const char* kkAssemLoadStatusText(int32_t status);

class KAssemLoadFailure_i : public KCommon_i, public virtual KAssemLoadFailure_unbuilt {
public:
    // The top assembly may be null (the load did not keep the failed assembly), so may the end
    // path (every failure but a cut's). Throws kernel error 10023 for a status without a text;
    // the text is built here, once.
    KAssemLoadFailure_i(xrchandle<KTalvexAssembly> top, xrchandle<xintsequence> start,
                        xrchandle<xintsequence> end, int32_t status);
    ~KAssemLoadFailure_i() override;

    xrchandle<KTalvexAssembly> GetTopAssembly() override;
    xrchandle<xintsequence> GetStart() override;
    xrchandle<xintsequence> GetEnd() override;
    int GetStatus() override;
    xstring AsString() override;

private:
    xrchandle<KTalvexAssembly> top_;
    xrchandle<xintsequence> start_;
    xrchandle<xintsequence> end_;
    int32_t status_;
    xstring text_;
};

class KAssemLoadDiagnostic_i : public KCommon_i, public virtual KAssemLoadDiagnostic_unbuilt {
public:
    // Starts with an empty failure list of its own.
    KAssemLoadDiagnostic_i();
    ~KAssemLoadDiagnostic_i() override;

    // The diagnostic's own list, the same object at every call: what a load appends to it is
    // what the client reads.
    xrchandle<KAssemLoadFailureList> GetFailures() override;

private:
    xrchandle<KAssemLoadFailureList> failures_;
};

class KAssemEraseFailure_i : public KCommon_i, public virtual KAssemEraseFailure_unbuilt {
public:
    explicit KAssemEraseFailure_i(xrchandle<KModel> model);
    ~KAssemEraseFailure_i() override;

    xrchandle<KModel> GetModel() override;

private:
    xrchandle<KModel> model_;
};
