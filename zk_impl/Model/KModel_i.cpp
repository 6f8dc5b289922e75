// The model object over a kernel part and its writable kind (KModel_i.h).
#include <zk/KModel_i.h>

#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/text.h>
#include <quarnel/KModel_enums.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <units/model_units.h>
#include <units/units.h>
#include <xml/pobj.h>
#include <zk/kkModelRecord.h>

#include <cstring>
#include <string>

namespace {

// Kernel length unit codes of the interface's length units, in the order of KLengthUnits.
constexpr int32_t kModelLengthCodes[] = {14, 11, 12, 21, 13, 1, 2, 21};
constexpr int32_t kModelUserUnitCode = 21;
constexpr double kModelMilFactor = 0.001;

std::u16string kmodel_upper_wide(const char* name) {
    std::string upper(name);
    tal_cnvrt_to_upper(upper.data());
    std::u16string wide(upper.size() + 1, u'\0');
    strtows(upper.c_str(), wide.data(), wide.size());
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return wide;
}

std::string kmodel_narrow(const char16_t* text) {
    const size_t units = std::char_traits<char16_t>::length(text);
    std::string narrow(units * 3 + 1, '\0');
    wstostr(text, narrow.data(), narrow.size());
    narrow.resize(std::strlen(narrow.c_str()));
    return narrow;
}

} // namespace

KModel_i::KModel_i(sld_part* part) : part_(part) {
    if (part == nullptr)
        ThrowKernelError(kkErrBadModelRecord);
    kind_ = kkInterfaceModelKind(part->type);
    // Listed last, once nothing can fail any more: the entry's handle is the first reference.
    // Without a session there is no registry, and no handle may be made here: its release
    // would end the object under construction.
    if (kkGetModelRegistry() != nullptr)
        entry_ = kkRegisterModel(xrchandle<KModel>(this));
}

KModel_i::~KModel_i() {
    EraseFromDestructor();
}

void KModel_i::EraseFromDestructor() noexcept {
    // No reference is left, so no handle on this object may be made; the registry no longer
    // holds it either, so only the kernel record is left to free.
    if (erased_)
        return;
    erased_ = true;
    try {
        ReleaseKernelModel();
    } catch (...) {
    }
}

void KModel_i::CheckNotErased() const {
    if (erased_)
        ThrowKernelError(kkErrModelErased);
}

void KModel_i::Erase() {
    if (erased_)
        return;
    // The registry's reference may be the last one: the object is held until it is done.
    xrchandle<KModel> keep(this);
    ReleaseKernelModel();
    erased_ = true;
}

void KModel_i::ReleaseKernelModel() {
    // Out of the registry first: that may fail (components still use the model), and then
    // nothing has changed.
    kkModelEntry* entry = entry_;
    if (entry != nullptr && !entry->model.IsNull() && entry->model.GetPtr() == this) {
        kkUnregisterModel(entry);
        entry_ = nullptr;
    }
    sld_part* part = part_;
    part_ = nullptr;
    kkFreeModelRecord(part);
}

xstring KModel_i::GetName() {
    CheckNotErased();
    const int32_t list = name_list_index_of_type(part_->type);
    if (list < 0 || part_->id < 0)
        return xstring("");
    return xstring(kmodel_narrow(get_name_list_item_name(list, part_->id)));
}

void KModel_i::SetName(const char* name) {
    CheckNotErased();
    if (name == nullptr || std::strchr(name, '.') != nullptr)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    const int32_t list = name_list_index_of_type(part_->type);
    if (list < 0 || part_->id < 0)
        ThrowKernelError(kkErrBadModelRecord);
    const std::u16string wide = kmodel_upper_wide(name);
    if (wide == get_name_list_item_name(list, part_->id))
        return;
    const int32_t holder = get_name_list_id(list, wide.c_str());
    if (holder >= 0 && (holder & NL_INDEX_MASK) != (part_->id & NL_INDEX_MASK))
        ThrowInvalidArg(1, kkArgUnusableName);
    if (wide.empty() || wide.size() > static_cast<size_t>(NL_NAME_MAX))
        ThrowInvalidArg(1, kkArgUnusableName);
    // The registry is renamed first: it refuses a name it has already, and then the name list
    // is left as it was.
    if (entry_ != nullptr)
        kkRenameModel(entry_, kmodel_narrow(wide.c_str()).c_str());
    if (put_name_list_name(list, part_->id, wide.c_str()) != K_OK)
        ThrowInvalidArg(1, kkArgUnusableName);
}

int32_t KModel_i::GetId() {
    CheckNotErased();
    return part_->id;
}

KModelType KModel_i::GetType() {
    CheckNotErased();
    return static_cast<KModelType>(kind_);
}

bool KModel_i::IsErased() {
    return erased_;
}

KLengthUnits KModel_i::GetLengthUnit() {
    CheckNotErased();
    const unit_rec* unit = get_model_length_unit(part_);
    if (unit == nullptr)
        return static_cast<KLengthUnits>(8);
    // A user unit reads back as the user unit, whatever factor it has (a mil included).
    for (int32_t k = 0; k < 8; ++k)
        if (kModelLengthCodes[k] == unit->type && k != 3)
            return static_cast<KLengthUnits>(k);
    return static_cast<KLengthUnits>(8);
}

void KModel_i::SetLengthUnitImpl(int32_t unit) {
    CheckNotErased();
    unit_rec* rec = get_model_length_unit(part_);
    if (rec == nullptr)
        return;
    const int32_t code = unit >= 0 && unit < 8 ? kModelLengthCodes[unit] : -1;
    build_unit_rec(rec, code);
    if (unit == KLENGTH_UNIT_MIL) {
        rec->type = kModelUserUnitCode;
        rec->factor = kModelMilFactor;
        strtows("MIL", rec->name, UM_NAME_MAX + 1);
    }
    um_update_model_unit_info(part_);
}

KModel_i* kkModelImplOf(KModel* model) {
    if (model == nullptr)
        return nullptr;
    auto* impl = static_cast<kkImplPart*>(model->_CastToImpl());
    if (impl == nullptr || impl->IsJournalWrapper())
        return nullptr;
    return dynamic_cast<KModel_i*>(impl);
}

KWModelImpl::KWModelImpl(sld_part* part) : KModel_i(part) {}

KWModelImpl::~KWModelImpl() = default;
