// Scope guards of the interface layer around kernel calls.
//
// kkCurPartGuard: an interface method that calls the kernel for a model saves the current part,
// makes its own part current, and gets the saved part back on every way out, normal return or
// exception. Guards nest: an inner guard saves the part the outer one made current.
//
// kkFirstGeomGuard: lets a part's geometry list start at a given geometry for the guard's scope
// (the mass properties of one body are computed over that body's geometry only).
#pragma once
#include <cstddef>

struct geom_record;
struct sld_part;

class kkCurPartGuard {
public:
    // Makes `part` (null allowed) current. The current solid part becomes `part` when it is an
    // assembly, null otherwise.
    explicit kkCurPartGuard(sld_part* part);
    ~kkCurPartGuard() { Restore(); }

    kkCurPartGuard(const kkCurPartGuard&) = delete;
    kkCurPartGuard& operator=(const kkCurPartGuard&) = delete;
    static void* operator new(std::size_t) = delete; // a scope object only

    // Makes the saved part current again; harmless twice. Only the current part is restored: the
    // current solid part keeps what the constructor or the guarded code left in it.
    void Restore();

    sld_part* GetSavedPart() const { return saved_; }

private:
    sld_part* saved_;
    unsigned char active_;
};

class kkFirstGeomGuard {
public:
    // Makes `geometry` the head of the part's geometry list unless it already is.
    kkFirstGeomGuard(sld_part* part, geom_record* geometry);
    ~kkFirstGeomGuard();

    kkFirstGeomGuard(const kkFirstGeomGuard&) = delete;
    kkFirstGeomGuard& operator=(const kkFirstGeomGuard&) = delete;
    static void* operator new(std::size_t) = delete;

private:
    geom_record* saved_first_;
    sld_part* part_;
    unsigned char active_;
};
