// Simplified representations as the exchange library carries them: which components of an
// assembly a host application includes or excludes. A representation holds items, each naming a
// component by its path of component ids from the top assembly (element 0 stands for the top
// assembly itself); an array holds several representations and a value whose reserved
// ND_SIMPREP_VALUE_UNSET says that the array has not been filled in.
#pragma once
#include <stdint.h>

#include <vector>

#include <qb/xobject.h>
#include <qb/xsequence.h>
#include <qfx/export.h>

class xrttiobject;

class QFX_API ND_SimpRep_J03 : public virtual xobject {
public:
    ND_SimpRep_J03() = default;
    ~ND_SimpRep_J03() override;

    static xrttiobject* getClassRtti();
    // The object as a representation; null for null and for any other class.
    static ND_SimpRep_J03* cast(xobject* object);
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;

    int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
    // The path of item `index`; a null handle out of range.
    xrchandle<xintsequence> GetItemPath(int32_t index) const;
    void AppendItem(xrchandle<xintsequence> path) { items_.push_back(path); }

private:
    std::vector<xrchandle<xintsequence>> items_;
};

inline constexpr int32_t ND_SIMPREP_VALUE_UNSET = INT32_MIN;

class QFX_API ND_SimpRepArray_L01 : public virtual xobject {
public:
    ND_SimpRepArray_L01() = default;
    ~ND_SimpRepArray_L01() override;

    static xrttiobject* getClassRtti();
    static ND_SimpRepArray_L01* cast(xobject* object);
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;

    int32_t GetValue() const { return value_; }
    void SetValue(int32_t value) { value_ = value; }
    int32_t GetCount() const { return static_cast<int32_t>(reps_.size()); }
    // Representation `index`; null out of range.
    ND_SimpRep_J03* Get(int32_t index) const;
    void Append(xrchandle<ND_SimpRep_J03> rep) { reps_.push_back(rep); }

private:
    int32_t value_ = 0;
    std::vector<xrchandle<ND_SimpRep_J03>> reps_;
};
