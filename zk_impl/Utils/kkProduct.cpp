// The product id and, with it, what the library stamps into the files it saves.
#include <zk/kkProduct.h>

#include <zk/kkValueHelpers.h>

#include <qb/kfactories.h>
#include <qb/qbtime.h>
#include <qb/ugc_io.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The room of the version text, its terminating zero included.
constexpr size_t kProductVersionTextRoom = 256;
constexpr const char* kProductNotice = " (TM) quarnel, (C) the quarnel developers";

} // namespace

extern "C" int get_quarnel_product_id(void) {
    return KK_QUARNEL_PRODUCT_ID;
}

void kkSetProductVersion(int32_t version) {
    if (version >= kkOldestSaveEdition && version <= kkNewestOldSaveEdition) {
        file_set_default_prod_id(KK_QUARNEL_PRODUCT_ID, -1, 0);
        return;
    }
    const int32_t major_minor = kkBaseCommonFuncs::GetMajorMinorVersion();
    const char* datecode = tal_get_datecode();
    const int32_t code = datecode != nullptr ? static_cast<int32_t>(std::atol(datecode)) : 0;
    file_set_default_prod_id(KK_QUARNEL_PRODUCT_ID, major_minor, code);
    char text[kProductVersionTextRoom];
    std::snprintf(text, sizeof text, "QUARNEL %s%s %s", kkGetEditionString(version), kProductNotice,
                  tal_get_displaydatecode(datecode));
    set_ugc_version_string(text);
}
