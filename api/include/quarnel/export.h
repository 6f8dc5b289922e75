// Export mark of libquarnel50md: what the library hands to clients carries QUARNEL_API;
// everything else is hidden.
#pragma once

#define QUARNEL_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define QUARNEL_BEGIN_C extern "C" {
#define QUARNEL_END_C }
#else
#define QUARNEL_BEGIN_C
#define QUARNEL_END_C
#endif
