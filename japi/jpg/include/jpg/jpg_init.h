// Start-up of the general utility library: the "jpg" channel, the exit-time handler, the
// display length unit chosen by VISTR_UNIT, and the attribute tables, current folder and
// system language the other libraries rely on.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The display length unit (metres per unit, units per metre, abbreviation); metres by default.
typedef struct jpgDisplayUnit {
    float metres_per_unit;
    float units_per_metre;
    const char* abbreviation;
} jpgDisplayUnit;

// Runs once per process: returns at once when the "jpg" channel exists.
void jpgInit(void);
// Index of the "jpg" channel, 0 before jpgInit.
int jpgChannelIndex(void);
// Monitor flags of the "jpg" channel, 0 before jpgInit.
unsigned jpgChannelFlags(void);
const jpgDisplayUnit* jpgDisplayUnitGet(void);
// Looks a unit name up (exact name, then abbreviation, rows in order); 1 and the unit through
// `unit` when known, else 0.
int jpgDisplayUnitFind(const char* name, jpgDisplayUnit* unit);

// Monitor line convention: when `bit` is set in the flags of channel `index`, prints the line
// header ("<program> MONITOR:<channel>: ") and answers 1; the caller then prints the line's text
// with jpgPrintf. Otherwise (or for an unknown channel) 0.
int jpgMonitorBegin(int index, unsigned bit);

#ifdef __cplusplus
}
#endif
