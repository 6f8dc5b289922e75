// The triangulator object that KGetTriangulator hands out: a new, empty one for every request.
#pragma once
#include <qb/kimpl.h>
#include <quarnel_unbuilt/KTriangulator_unbuilt.h>

class KTriangulator_i : public KCommon_i, public virtual KTriangulator_unbuilt {
public:
    KTriangulator_i() = default;
    ~KTriangulator_i() override;

    KTriangulator_i(const KTriangulator_i&) = delete;
    KTriangulator_i& operator=(const KTriangulator_i&) = delete;
};
