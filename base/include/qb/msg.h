// User messages by key.
//
// A key is the message's text with numbered placeholders: %<n><c> shows argument n (0 to 9) with
// conversion c: d an int, s a narrow UTF-8 text (const char*), w a wide UTF-16 text
// (const char16_t*); %% is a percent sign. The arguments follow the key as C variadic values
// of those types, in argument order, whatever order the placeholders take in the text; every
// argument from 0 to the highest number shown must be used by some placeholder, and values
// passed beyond it are ignored (callers that always pass ten words may). A null text shows as
// nothing. When a key numbers two placeholders alike ("Step %0d out of %0d ...") the numbers are
// a slip of the text: its placeholders then take the arguments in the order they appear.
//
// There is no message file yet: a key is its own text. Numbered messages take their texts from
// the catalogue that msgID_register fills.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

enum {
    QB_MSG_OK = 0,
    QB_MSG_BAD_INPUT = 1,  // null key, null buffer or a capacity of 0
    QB_MSG_BAD_KEY = 2,    // a malformed placeholder; nothing is shown and "" is written
    QB_MSG_UNKNOWN_ID = 3, // no text registered under the message id; "" is written
    QB_MSG_CUT = 4         // the text was cut (at a whole character) to fit the buffer
};

// Units of the buffer that smsg_put and msgID_sput write into, terminator included; longer
// texts are cut. Callers with another buffer size use the _buffer forms.
#define SMSG_PUT_CAPACITY 1024

// Shows the message on standard output as one line (unless messages are switched off).
QB_API int msg_put(const char* key, ...);

// Shows the numbered message `id` as msg_put does.
QB_API int msgID_put(int32_t id, ...);

// Formats the message into the wide buffer `out` of SMSG_PUT_CAPACITY units.
QB_API int smsg_put(char16_t* out, const char* key, ...);

// Formats the message into the wide buffer `out` of `capacity` units.
QB_API int smsg_put_buffer(char16_t* out, size_t capacity, const char* key, ...);

// Formats the numbered message `id` into `out` of SMSG_PUT_CAPACITY units.
QB_API int msgID_sput(char16_t* out, int32_t id, ...);

// Formats the numbered message `id` into `out` of `capacity` units.
QB_API int msgID_sput_buffer(char16_t* out, size_t capacity, int32_t id, ...);

// Registers (or replaces) the text of the numbered message `id` (UTF-8, copied). A null text
// removes it.
QB_API int msgID_register(int32_t id, const char* text);

// Switches the output of msg_put and msgID_put off, or back on. Formatting into buffers is
// not affected.
QB_API void disable_msg_put(void);
QB_API void enable_msg_put(void);

QB_END_C
