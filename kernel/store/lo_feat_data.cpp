// Release of logical-object creation data.
#include <store/lo_feat_data.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>

namespace {

void release_create_rec(void* element) {
    auto* rec = static_cast<lo_create_rec*>(element);
    xar_free(&rec->ids1);
    xar_free(&rec->ids2);
    rlsmem(rec);
}

} // namespace

int lo_feat_data_free(lo_feat_data* data) {
    if (!data)
        return K_FAILED;
    release_pointer_xar(&data->recs, release_create_rec);
    rlsmem(data);
    return K_OK;
}
