// Export mark of the exchange library.
#pragma once

#define QFX_API __attribute__((visibility("default")))
