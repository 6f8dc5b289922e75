// The options of the all-levels assembly load: a plain value holder. A client gets one from the
// writable session's CreateLoadOptions, changes what it needs and passes it to the load; the
// loader reads the options while it runs, so a change made during a load is seen by the rest of
// it.
#pragma once
#include <qb/kimpl.h>
#include <quarnel/KLoadOptions.h>
#include <quarnel/KWSession_enums.h>

class KLoadOptions_i : public KCommon_i, public virtual KLoadOptions {
public:
    // The defaults: no generic fallback, assembly features applied, a failed assembly feature
    // stops the load, missing models ignored, a failed assembly not kept.
    KLoadOptions_i() = default;
    ~KLoadOptions_i() override;

    // Each setter stores its value as given: nothing is checked.
    bool GetLoadGeneric() override { return load_generic_; }
    void SetLoadGeneric(bool value) override { load_generic_ = value; }
    bool GetApplyAssemFeatures() override { return apply_assem_features_; }
    void SetApplyAssemFeatures(bool value) override { apply_assem_features_ = value; }
    KHandleAssemFeatures GetHandleAssemFeatures() override { return handle_assem_features_; }
    void SetHandleAssemFeatures(KHandleAssemFeatures value) override {
        handle_assem_features_ = value;
    }
    void SetIgnoreMissingModels(bool value) override { ignore_missing_models_ = value; }
    bool GetIgnoreMissingModels() override { return ignore_missing_models_; }
    void SetKeepFailedAssembly(bool value) override { keep_failed_assembly_ = value; }
    bool GetKeepFailedAssembly() override { return keep_failed_assembly_; }

private:
    bool load_generic_ = false;
    bool apply_assem_features_ = true;
    KHandleAssemFeatures handle_assem_features_ = KFAILED_ASSEM_FEATURE_FAIL;
    bool ignore_missing_models_ = true;
    bool keep_failed_assembly_ = false;
};
