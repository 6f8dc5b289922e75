// Faces and bodies of our own for the list conversions and the writers: implementation objects
// with fixed answers and their test proxies, one journaled call per operation, in the form the
// generator gives proxies.
#pragma once
#include <journal/kkJournalWriters.h>
#include <journal/kkJournaledCall.h>
#include <journal/kkListConvert.h>

#include <quarnel.h>
#include <quarnel_unbuilt/KBody_unbuilt.h>
#include <quarnel_unbuilt/KFace_unbuilt.h>

#include <qb/kexceptions.h>
#include <qb/kimpl.h>
#include <qb/kwrap.h>

#include <vector>

namespace wtest {

class WFace_i : public KObj_i, public KFace_unbuilt {
public:
    WFace_i() : KObj_i(KOBJ_ACTIVE) {}

    KFaceState GetFaceState() override { return static_cast<KFaceState>(2); }
    KPointPosition ContainsUVPoint(xrchandle<KPointUV> uv) override {
        return static_cast<KPointPosition>(uv.IsNull() ? -1 : uv->u > 0 ? 1 : 0);
    }
    xrchandle<KTrimPointList> Mesh(bool, double, double step, xrchandle<xrealsequence>) override {
        if (step <= 0)
            ThrowKernelError(3);
        return xrchandle<KTrimPointList>(KTrimPointList::create());
    }
    xrchandle<xintsequence> FindAlternateIds(xrchandle<KBodyList> bodies) override {
        received_bodies = bodies;
        xrchandle<xintsequence> ids(xintsequence::create());
        ids->Append(7);
        ids->Append(-8);
        return ids;
    }
    KItemType GetItemType() override { return KITEM_FACE; }
    void SetUserData(xrchandle<KCUserData> data) override { user_data = data; }
    xrchandle<KCUserData> GetUserData() override { return user_data; }
    xrchandle<KFace> GetOtherHalf() override { return other_half; }

    xrchandle<KBodyList> received_bodies;
    xrchandle<KCUserData> user_data;
    xrchandle<KFace> other_half;
};

class WFace_j : public virtual KFace_unbuilt, public KCommon_j {
public:
    explicit WFace_j(const xrcunihandle<xobject>& face) : KCommon_j(face) {}
    xrttiobject* giveRtti() override { return KFace::giveRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (void* found = KFace::dyndowncast(requested))
            return found;
        return KCommon_j::dyndowncast(requested);
    }

    KObjState GetObjState() override {
        return kkJournaledCall<KObj>(this, "GetObjState", &KObj::GetObjState);
    }
    KFaceState GetFaceState() override {
        return kkJournaledCall<KFace>(this, "GetFaceState", &KFace::GetFaceState);
    }
    KPointPosition ContainsUVPoint(xrchandle<KPointUV> uv) override {
        return kkJournaledCall<KFace>(this, "ContainsUVPoint", &KFace::ContainsUVPoint, uv);
    }
    xrchandle<KTrimPointList> Mesh(bool direction, double start, double step,
                                   xrchandle<xrealsequence> params) override {
        return kkJournaledCall<KFace>(this, "Mesh", &KFace::Mesh, direction, start, step, params);
    }
    xrchandle<xintsequence> FindAlternateIds(xrchandle<KBodyList> bodies) override {
        return kkJournaledCall<KItem>(this, "FindAlternateIds", &KItem::FindAlternateIds, bodies);
    }
    KItemType GetItemType() override {
        return kkJournaledCall<KItem>(this, "GetItemType", &KItem::GetItemType);
    }
    void SetUserData(xrchandle<KCUserData> data) override {
        kkJournaledCall<KItem>(this, "SetUserData", &KItem::SetUserData, data);
    }
    xrchandle<KCUserData> GetUserData() override {
        return kkJournaledCall<KItem>(this, "GetUserData", &KItem::GetUserData);
    }
    xrchandle<KFace> GetOtherHalf() override {
        return kkJournaledCall<KFace>(this, "GetOtherHalf", &KFace::GetOtherHalf);
    }
};

class WBody_i : public KObj_i, public KBody_unbuilt {
public:
    WBody_i() : KObj_i(KOBJ_ACTIVE) {}
    xrchandle<KFaceList> GetFaceList() override { return faces; }
    xrchandle<KFaceList> faces;
};

class WBody_j : public virtual KBody_unbuilt, public KCommon_j {
public:
    explicit WBody_j(const xrcunihandle<xobject>& body) : KCommon_j(body) {}
    xrttiobject* giveRtti() override { return KBody::giveRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (void* found = KBody::dyndowncast(requested))
            return found;
        return KCommon_j::dyndowncast(requested);
    }
    KObjState GetObjState() override {
        return kkJournaledCall<KObj>(this, "GetObjState", &KObj::GetObjState);
    }
    xrchandle<KFaceList> GetFaceList() override {
        return kkJournaledCall<KBody>(this, "GetFaceList", &KBody::GetFaceList);
    }
};

class WUserData : public KCUserData {};

// The faces whose proxies were made, in the order they were made.
inline std::vector<xobject*>& proxied_faces() {
    static std::vector<xobject*> faces;
    return faces;
}

inline xobject* make_wface_proxy(xobject* face) {
    proxied_faces().push_back(face);
    return static_cast<KFace*>(new WFace_j(xrcunihandle<xobject>(face)));
}
inline xobject* make_wbody_proxy(xobject* body) {
    return static_cast<KBody*>(new WBody_j(xrcunihandle<xobject>(body)));
}

// Registers the proxy makers of faces and bodies for a test's length.
class Makers {
public:
    Makers() {
        proxied_faces().clear();
        kkSetJournalProxyMaker(KFace::getClassRtti(), &make_wface_proxy);
        kkSetJournalProxyMaker(KBody::getClassRtti(), &make_wbody_proxy);
    }
    ~Makers() {
        kkSetJournalProxyMaker(KFace::getClassRtti(), nullptr);
        kkSetJournalProxyMaker(KBody::getClassRtti(), nullptr);
        proxied_faces().clear();
    }
    Makers(const Makers&) = delete;
    Makers& operator=(const Makers&) = delete;
};

inline xrchandle<KFace> new_face() {
    return xrchandle<KFace>(static_cast<KFace*>(new WFace_i()));
}

} // namespace wtest
