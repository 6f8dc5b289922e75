// The product id and, with it, what the library stamps into the files it saves.
#include <zk/kkProduct.h>

extern "C" int get_quarnel_product_id(void) {
    return KK_QUARNEL_PRODUCT_ID;
}
