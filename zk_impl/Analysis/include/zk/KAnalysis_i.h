// The analysis object that KGetAnalysis hands out: a new, empty one for every request.
#pragma once
#include <qb/kimpl.h>
#include <quarnel_unbuilt/KAnalysis_unbuilt.h>

class KAnalysis_i : public KCommon_i, public virtual KAnalysis_unbuilt {
public:
    KAnalysis_i() = default;
    ~KAnalysis_i() override;

    KAnalysis_i(const KAnalysis_i&) = delete;
    KAnalysis_i& operator=(const KAnalysis_i&) = delete;
};
