// The product this library stamps into the model files it writes.
#pragma once
#include <stdint.h>

// The product id of files written by this library.
enum { KK_QUARNEL_PRODUCT_ID = 32 };

extern "C" {
// Answers KK_QUARNEL_PRODUCT_ID. The start-up binds it under "get_quarnel_product_id", where the
// model-file reader asks whether a file was written by this product.
int get_quarnel_product_id(void);
}

// The editions of the interface's save versions (KQuarnelVersions) that write an earlier
// release's files: KVERSION_1 to KVERSION_3. KVERSION_CURRENT (0), KVERSION_4 and any other
// value save as this release.
inline constexpr int32_t kkOldestSaveEdition = 1;
inline constexpr int32_t kkNewestOldSaveEdition = 3;

// Sets what the next save stamps into its file: the product id always; for this release also
// the version (kkBaseCommonFuncs::GetMajorMinorVersion) with the date code, and the version text
// "QUARNEL", a blank, the edition ("4.0" for KVERSION_4, "5.0" otherwise), the trademark notice,
// a blank and the display date code. Earlier editions leave the version text as it was.
void kkSetProductVersion(int32_t version);
