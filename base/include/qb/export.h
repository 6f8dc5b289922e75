// Export marks of the base library. Plain functions that callers look up or call by
// name have C linkage; QB_BEGIN_C / QB_END_C bracket their declarations.
#pragma once

#define QB_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define QB_BEGIN_C extern "C" {
#define QB_END_C }
#else
#define QB_BEGIN_C
#define QB_END_C
#endif
