// Start-up of the general utility library.
#include "jpg/jpg_init.h"

#include "jpg/jpg_output.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "jpg/jpg_attr.h"
#include "jpg/jpg_charset.h"
#include "jpg/jpg_path.h"

namespace {

struct JpgUnitRow {
    const char* name;
    const char* abbreviation;
    float metres_per_unit;
    float units_per_metre;
};

// Searched in this order, by name then by abbreviation; both spellings of the metric names.
const JpgUnitRow kJpgUnits[] = {
    {"metre", "m", 1.0f, 1.0f},
    {"millimetre", "mm", 0.001f, 1000.0f},
    {"centimetre", "cm", 0.01f, 100.0f},
    {"kilometre", "km", 1000.0f, 0.001f},
    {"inch", "in", 0.0254f, 39.370079f},
    {"foot", "ft", 0.3048f, 3.2808399f},
    {"yard", "yd", 0.9144f, 1.0936133f},
    {"meter", "m", 1.0f, 1.0f},
    {"millimeter", "mm", 0.001f, 1000.0f},
    {"centimeter", "cm", 0.01f, 100.0f},
    {"kilometer", "km", 1000.0f, 0.001f},
};

int g_jpg_channel = 0;
jpgDisplayUnit g_display_unit = {1.0f, 1.0f, "m"};

} // namespace

extern "C" {

int jpgDisplayUnitFind(const char* name, jpgDisplayUnit* unit) {
    if (!name)
        return 0;
    for (const JpgUnitRow& row : kJpgUnits) {
        if (strcmp(row.name, name) == 0 || strcmp(row.abbreviation, name) == 0) {
            if (unit)
                *unit = {row.metres_per_unit, row.units_per_metre, row.abbreviation};
            return 1;
        }
    }
    return 0;
}

const jpgDisplayUnit* jpgDisplayUnitGet(void) {
    return &g_display_unit;
}

int jpgChannelIndex(void) {
    return g_jpg_channel;
}

unsigned jpgChannelFlags(void) {
    jpgChannel* channel = g_jpg_channel ? jpgChannelGet(g_jpg_channel) : nullptr;
    return channel ? channel->flags : 0u;
}

int jpgMonitorBegin(int index, unsigned bit) {
    jpgChannel* channel = index > 0 ? jpgChannelGet(index) : nullptr;
    if (!channel || !(channel->flags & bit))
        return 0;
    jpgPrintStamped("%s MONITOR:%s: ", jpgOutputStateGet()->program_name,
                    channel->name ? channel->name : "");
    return 1;
}

void jpgInit(void) {
    if (g_jpg_channel != 0)
        return;
    atexit(jpgExitHandler);
    g_jpg_channel = jpgChannelRegister("jpg");
    jpgChannelSetInfo(g_jpg_channel, "General Utility Library", JPG_VERSION_TEXT, 0, 0);

    // Fixed byte layouts are read field by field as little-endian words.
    const uint32_t probe = 1;
    unsigned char first;
    memcpy(&first, &probe, 1);
    if (first != 1)
        jpgFatal(
            "This machine is defined to be a Little endian machine but doesn't appear to be!\n");

    const char* unit = getenv("VISTR_UNIT");
    if (unit) {
        jpgDisplayUnit found;
        if (jpgDisplayUnitFind(unit, &found))
            g_display_unit = found;
        else
            jpgPrintLevel(1, "Unknown units [%s] set by VISTR_UNIT\n", unit);
    }

    jpgAttrInit();
    jpgCurrentDirInit();
    jpgSystemLanguageInit();
}

} // extern "C"
