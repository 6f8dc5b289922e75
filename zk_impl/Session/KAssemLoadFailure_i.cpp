// The load-failure record with its text, the load diagnostic and the erase-failure record.
#include <zk/KAssemLoadFailure_i.h>

#include <qb/kexceptions.h>

#include <string>

namespace {

// The record of an entry that cannot be used (here: a failure reason without a text).
constexpr int32_t kAssemLoadBadStatus = 10023;

// Appends the elements of a path, each written in decimal and followed by one blank.
void append_assem_path(std::string& text, const xrchandle<xintsequence>& path) {
    if (path.IsNull())
        return;
    for (int i = 0, n = path->GetCount(); i < n; ++i) {
        text += std::to_string(path->Get(i));
        text += ' ';
    }
}

} // namespace

const char* kkAssemLoadStatusText(int32_t status) {
    switch (status) {
    case KK_ASSEM_MODEL_FAILED:
        return "Model failed to load";
    case KK_ASSEM_ACCELERATOR_FAILED:
        return "Accelerator failed to load";
    case KK_ASSEM_GENERIC_FAILED:
        return "Failed to load generic instead of accelerator";
    case KK_ASSEM_CUT_ON_GENERIC:
        return "Cannot apply cut to generic";
    case KK_ASSEM_CUT_FAILED:
        return "Cut failed";
    default:
        return nullptr;
    }
}

KAssemLoadFailure_i::KAssemLoadFailure_i(xrchandle<KTalvexAssembly> top,
                                         xrchandle<xintsequence> start, xrchandle<xintsequence> end,
                                         int32_t status)
    : top_(top), start_(start), end_(end), status_(status) {
    const char* reason = kkAssemLoadStatusText(status);
    if (reason == nullptr)
        ThrowKernelError(kAssemLoadBadStatus);
    std::string text = "AssemLoadFailure - START: top ";
    append_assem_path(text, start_);
    if (!end_.IsNull()) {
        text += "END: top ";
        append_assem_path(text, end_);
    }
    text += "STATUS: ";
    text += reason;
    text_ = xstring(text);
}

KAssemLoadFailure_i::~KAssemLoadFailure_i() = default;

xrchandle<KTalvexAssembly> KAssemLoadFailure_i::GetTopAssembly() {
    return top_;
}

xrchandle<xintsequence> KAssemLoadFailure_i::GetStart() {
    return start_;
}

xrchandle<xintsequence> KAssemLoadFailure_i::GetEnd() {
    return end_;
}

int KAssemLoadFailure_i::GetStatus() {
    return status_;
}

xstring KAssemLoadFailure_i::AsString() {
    return text_;
}

KAssemLoadDiagnostic_i::KAssemLoadDiagnostic_i() : failures_(KAssemLoadFailureList::create()) {}

KAssemLoadDiagnostic_i::~KAssemLoadDiagnostic_i() = default;

xrchandle<KAssemLoadFailureList> KAssemLoadDiagnostic_i::GetFailures() {
    return failures_;
}

KAssemEraseFailure_i::KAssemEraseFailure_i(xrchandle<KModel> model) : model_(model) {}

KAssemEraseFailure_i::~KAssemEraseFailure_i() = default;

xrchandle<KModel> KAssemEraseFailure_i::GetModel() {
    return model_;
}
