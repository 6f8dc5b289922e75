// Run-time type records. A record describes a class (xrttistruct: registered name, parents,
// attributes), a list class (xrttisequence: element type, count and element callbacks), an
// enumeration (xrttienum: enumerator names, the enumerator at position i having the value i) or
// a basic value type (xrttibasic). Records are built once, entered into the process-wide map by
// cipRttiAddToMap, and never freed; afterwards they are only read, without a lock.
#pragma once
#include <stdint.h>

#include <qb/export.h>
#include <qb/xany.h>

class xobject;
class xrttiattr;

class QB_API xrtti {
public:
    enum Kind : int32_t {
        RTTI_BASIC = 0,
        RTTI_ROOT = 1, // the root object type, xobject
        RTTI_STRUCT = 2,
        RTTI_SEQUENCE = 3,
        RTTI_ENUM = 4,
    };

    xrtti() = default;
    // A record is an identity: the map and every cache hold its address.
    xrtti(const xrtti&) = delete;
    xrtti& operator=(const xrtti&) = delete;
    virtual ~xrtti();
    // Whether `other` describes the same type as this record (the same record).
    virtual unsigned char isSameType(const xrtti* other) const;
    virtual Kind getKind() const = 0;
    // The registered name ("KItem::Face"); null while a record is not yet initialised.
    const char* getName() const { return name_; }

protected:
    // Gives the record its name (a copy of `name`, which the record owns).
    void setName(const char* name);

private:
    const char* name_ = nullptr;
};

// The record of a class or list class; also the record of the root object type.
class QB_API xrttiobject : public xrtti {
public:
    // Non-zero when this type is `ancestor` or derives from it (through any path of parents).
    // Every object type derives from the root type.
    virtual unsigned char isKindOf(const xrttiobject* ancestor) const;
    // The attribute `name` of this type or of the nearest ancestor that has one; null if none.
    virtual const xrttiattr* findAttribute(const char* name) const;
};

class QB_API xrttistruct : public xrttiobject {
public:
    xrttistruct();
    // Fills the record, once (a second call is reported and changes nothing). The record keeps
    // a copy of the name; the arrays must live as long as the process, null when empty.
    void initializeRttiStruct(const char* name, unsigned char flag, int parent_count,
                              xrttiobject** parents, int attribute_count, xrttiattr** attributes);
    Kind getKind() const override { return RTTI_STRUCT; }
    unsigned char isKindOf(const xrttiobject* ancestor) const override;
    const xrttiattr* findAttribute(const char* name) const override;

    unsigned char getFlag() const { return flag_; }
    int getParentCount() const { return parent_count_; }
    xrttiobject* getParent(int index) const; // null out of range
    int getAttributeCount() const { return attribute_count_; }
    xrttiattr* getAttribute(int index) const; // null out of range

private:
    unsigned char flag_ = 0;
    int parent_count_ = 0;
    xrttiobject** parents_ = nullptr;
    int attribute_count_ = 0;
    xrttiattr** attributes_ = nullptr;
};

class QB_API xrttisequence : public xrttiobject {
public:
    using CountFn = int (*)(xobject* list);
    using ElementFn = xany (*)(xobject* list, int index);

    xrttisequence();
    void initializeRttiSeq(const char* name, unsigned char flag, xrtti* element_type,
                           unsigned char flag2, CountFn count, ElementFn element);
    Kind getKind() const override { return RTTI_SEQUENCE; }

    // The record as a sequence record; null for null or for any other kind of record.
    static xrttisequence* softcast(xrtti* record);

    xrtti* getElementType() const { return element_type_; }
    unsigned char getFlag() const { return flag_; }
    unsigned char getFlag2() const { return flag2_; }
    // The list's element count and element, through the registered callbacks; a null list or
    // a missing callback is reported and answers 0 or unset.
    int getCount(xobject* list) const;
    xany getElement(xobject* list, int index) const;

private:
    unsigned char flag_ = 0;
    unsigned char flag2_ = 0;
    xrtti* element_type_ = nullptr;
    CountFn count_ = nullptr;
    ElementFn element_ = nullptr;
};

class QB_API xrttienum : public xrtti {
public:
    // `names` must live as long as the process.
    xrttienum(const char* name, int count, const char** names);
    Kind getKind() const override { return RTTI_ENUM; }
    int getCount() const { return count_; }
    // The name of enumerator `value`; null out of range.
    const char* getEnumeratorName(int value) const;
    // The value of the enumerator `name`; -1 when there is none.
    int findEnumerator(const char* name) const;

private:
    int count_;
    const char** names_;
};

class QB_API xrttibasic : public xrtti {
public:
    explicit xrttibasic(const char* name);
    Kind getKind() const override { return RTTI_BASIC; }
};

// One attribute of a class: its value is read through the getter, which takes the object.
class QB_API xrttiattr {
public:
    using Getter = xany (*)(xobject* object);

    xrttiattr(const char* name, xrtti* type, unsigned char flag, Getter getter);
    xrttiattr(const xrttiattr&) = delete;
    xrttiattr& operator=(const xrttiattr&) = delete;
    ~xrttiattr();
    const char* getName() const { return name_; }
    xrtti* getType() const { return type_; }
    unsigned char getFlag() const { return flag_; }
    // The getter's answer; a null object or a missing getter is reported and answers unset.
    xany getValue(xobject* object) const;

private:
    const char* name_;
    xrtti* type_;
    unsigned char flag_;
    Getter getter_;
};

// Enters a finished record into the map of types; a record already entered is not entered
// again. A second record under a name already taken is refused with a report. Records are
// entered during start-up, on the loading thread; additions take a lock of their own, lookups
// none, so a lookup must not run while another thread still adds.
QB_API void cipRttiAddToMap(xrtti* record);
// The record registered under `name`, or null.
QB_API xrtti* cipFindRtti(const char* name);
// A walk over the map: the number of records entered, and the record at `index` (0 to count-1)
// in the byte order of the registered names. An index out of range is reported and answers
// null. Like a lookup, a walk must not run while another thread still adds records.
QB_API int cipRttiCount();
QB_API xrtti* cipRttiAt(int index);

// The records of the root object type and of the basic value types.
QB_API xrttiobject* cipGetRtti_object();
QB_API xrttibasic* cipGetRtti_real();
QB_API xrttibasic* cipGetRtti_int();
QB_API xrttibasic* cipGetRtti_bool();
QB_API xrttibasic* cipGetRtti_string();
QB_API xrttibasic* cipGetRtti_any();

// A new copy of a text (array new); null for null.
QB_API char* Strnew__(const char* text);

// The type-mismatch exception of the casts.
class QB_API cipXTypeMismatch : public xthrowable {
public:
    // Throws a new type-mismatch exception naming the expected type and carrying the offending
    // object; does not return.
    [[noreturn]] static void Throw(const char* type_name, const xany& object);

    const char* GetTypeName() const { return type_name_.c_str(); }
    const xany& GetObject() const { return object_; }
    xrttiobject* giveRtti() override;
    void* dyndowncast(const xrttiobject* requested) override;
    [[noreturn]] void _Raise() override;
    static xrttiobject* getClassRtti();

private:
    cipXTypeMismatch(const char* type_name, const xany& object);
    xstring type_name_;
    xany object_;
};
