// The translator object that KGetTranslator hands out: a new, empty one for every request.
#pragma once
#include <qb/kimpl.h>
#include <quarnel_unbuilt/KTranslator_unbuilt.h>

class KTranslator_i : public KCommon_i, public virtual KTranslator_unbuilt {
public:
    KTranslator_i() = default;
    ~KTranslator_i() override;

    KTranslator_i(const KTranslator_i&) = delete;
    KTranslator_i& operator=(const KTranslator_i&) = delete;
};
