// Process-wide tessellation settings of the shape model, the direction builder and the
// library's start-up.
#include "jgl/jgl.h"
#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <string.h>

namespace {

int g_jgl_channel = 0;
double g_jgl_tolerance = JGL_UNSET;
double g_jgl_chord_height = JGL_UNSET;
double g_jgl_chord_height_sq = JGL_UNSET;
double g_jgl_edge_length = -1.0;
double g_jgl_edge_angle = JGL_DEFAULT_EDGE_ANGLE;
double g_jgl_chord_cosine = cos(JGL_DEFAULT_EDGE_ANGLE);

// Trace bit of the settings lines.
const unsigned kJglTraceSettings = 0x1;

void jgl_trace_setting(const char* format, double value) {
    if (jpgMonitorBegin(g_jgl_channel, kJglTraceSettings))
        jpgPrintf(format, value);
}

} // namespace

extern "C" {

void jglInit(void) {
    if (g_jgl_channel != 0)
        return;
    jpgInit();
    g_jgl_channel = jpgChannelRegister("jgl");
    jpgChannelSetInfo(g_jgl_channel, "Analytical Geometry Library", JPG_VERSION_TEXT, 0, 0);
}

int jglChannelIndex(void) {
    return g_jgl_channel;
}

void jglSetTolerance(double value) {
    g_jgl_tolerance = value > 0 ? value * 0.001 : JGL_UNSET;
    jgl_trace_setting("Tolerance set to %g\n", value);
}

double jglGetTolerance(void) {
    return g_jgl_tolerance;
}

void jglSetMaxChordHeight(double value) {
    if (value > 0) {
        g_jgl_chord_height = value;
        g_jgl_chord_height_sq = value * value;
    } else {
        g_jgl_chord_height = JGL_UNSET;
        g_jgl_chord_height_sq = JGL_UNSET;
    }
    jgl_trace_setting("MaxChordHeight set to %g\n", value);
}

double jglGetMaxChordHeight(void) {
    return g_jgl_chord_height;
}

void jglSetMaxEdgeLength(double value) {
    g_jgl_edge_length = value > 0 ? value : -1.0;
    jgl_trace_setting("MaxEdgeLength set to %g\n", value);
}

double jglGetMaxEdgeLength(void) {
    return g_jgl_edge_length;
}

void jglSetMaxEdgeAngle(double radians) {
    g_jgl_edge_angle = radians > 0 ? radians : JGL_DEFAULT_EDGE_ANGLE;
    g_jgl_chord_cosine = cos(g_jgl_edge_angle);
    jgl_trace_setting("MaxEdgeAngle set to %g\n", g_jgl_edge_angle);
}

double jglGetMaxEdgeAngle(void) {
    return g_jgl_edge_angle;
}

double jglChordCosineMin(void) {
    return g_jgl_chord_cosine;
}

double jglChordHeightSquaredMax(void) {
    return g_jgl_chord_height_sq;
}

int jglDirection(double direction[3], const double* given, double length, const double* second,
                 const double* third, int flags) {
    if (!direction)
        return -1;
    double d[3];
    if (given) {
        memcpy(d, given, sizeof d);
    } else {
        if (!second || !third) {
            direction[0] = direction[1] = direction[2] = 0.0;
            return -1;
        }
        d[0] = second[1] * third[2] - second[2] * third[1];
        d[1] = second[2] * third[0] - second[0] * third[2];
        d[2] = second[0] * third[1] - second[1] * third[0];
        flags |= JGL_DIR_NORMALISE; // a cross product is a direction only once normalised
    }
    if (flags & (JGL_DIR_NORMALISE | JGL_DIR_LENGTH)) {
        double len = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(len > 0) || !isfinite(len)) {
            direction[0] = direction[1] = direction[2] = 0.0;
            return -1;
        }
        double scale = (flags & JGL_DIR_LENGTH) && length > 0 ? length / len : 1.0 / len;
        for (int k = 0; k < 3; ++k)
            d[k] *= scale;
    }
    memcpy(direction, d, sizeof d);
    return 0;
}

} // extern "C"
