// The kernel's statuses. Kernel functions answer an int status; these are the system's own
// numbers, named once here and used by name everywhere.
#pragma once

enum kernel_status : int {
    K_OK = 0,                 // success
    K_WEIGHT_TOO_SMALL = 1,   // a rational curve's weight function vanishes at the parameter
    K_NOT_FOUND = 4,          // not found, or cannot be resolved, opened or parsed
    K_MISSING_RECORD = 7,     // a part or feature the call needs is missing
    K_NO_OUTPUT = 9,          // output cannot be opened
    K_MODULE_NOT_LOADED = 9,  // an optional module not found, or not loadable
    K_NOT_IMPLEMENTED = 13,   // not implemented for the type, or the type has no record size
    K_NO_TABLE = 16,          // no table, or out of range
    K_COUNT_MISMATCH = 25,    // counts that do not match
    K_DEGENERATE = 25,        // section entities: degenerate input or a failed numeric step
    K_FAILED = 26,            // generic failure: not found, unbound host function, no id context
    K_DUPLICATE_ID = 26,      // an id already in a history table
    K_NAME_TOO_LONG = 28,     // a name too long
    K_EMPTY_ENTITY = 32,      // section entities: a composite curve or train without components
    K_NOTHING_TO_SPLIT = 41,  // nothing to split
    K_UNKNOWN_DB_TYPE = 52,   // unknown database type
    K_TOO_MANY_ERRORS = 65,   // too many regeneration errors; storage or close failure
    K_NOT_CURRENT_PART = 87,  // the model is not the current part
    K_INVALID_INPUT = 92,     // invalid input
    K_NULL_POINTER = 99,      // a pointer the call needs is null (unique and persistent ids)
    K_NONE_FOUND = 100,       // not found (searches that say so); failure (units)
    K_REFUSED = 125,          // refused: the name exists or the object is in use (units)
    K_CACHED_OWNER = 125,     // an id's owner taken from the owner cache, not yet verified
    K_NOT_APPLICABLE = 137,   // not applicable: a look-up on a record of another kind
    K_READ_WITH_WARNING = 138,// read with a warning
    K_HIDDEN_FEAT = 151,      // a feature that is hidden from numbering
    K_NOTHING_TO_SPLIT2 = 226,// nothing to split (the second form)
    K_MODULE_INCOMPLETE = 229,// a module loaded, but one of its functions not bound
    K_DUPLICATE_HISTORY = 264,// a history record of the same id with the same keys
    K_THIRD_AT_BREAK = 372    // no third derivative where two pieces of a curve meet (it is zero)
};
