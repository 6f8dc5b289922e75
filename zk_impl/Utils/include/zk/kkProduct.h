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
