// Connection to a supervising parent (socket or standard output) and the progress messages
// long operations send to it: control bytes in jvconvert mode, "$TIME$" lines in worker mode,
// a spinner on the console otherwise.
#include "jvcon/jvcon.h"

#include "jpg/jpg_init.h"
#include "jpg/jpg_output.h"
#include "jvf/jrcp.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

// Control byte that starts every jvconvert-mode message.
const char kJvconControl = 0x01;
// One tick unit of the interval, in milliseconds.
const uint32_t kJvconTickUnitMs = 500;

struct JvconParent {
    int mode = JVCON_CONNECT_NONE;
    int socket = -1;
    bool sockets_started = false;
    int input = -1;  // standard input, taken when the pipe starts
    int output = -1; // standard output, taken when the pipe starts or on first use
    int short_timeout = 0;
    int long_timeout = 0;
    int interval = 1;       // in units of 500 ms; 0 turns ticks off
    uint32_t next_tick = 0; // millisecond count before which ticks are skipped; 0 none
    int spinner = -1;       // 0 to 3 while spinning
    char* output_file = nullptr;
};
JvconParent g_parent;

uint32_t jvcon_tick_count() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint32_t ms = (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
    return ms == 0 ? 1 : ms; // 0 means "no next tick"
}

void jvcon_send_text(const char* text) {
    jvconChildWrite(text, (int)strlen(text));
}

// A control message: 0x01, the letter, the text and a line end.
void jvcon_send_control(char letter, const char* text) {
    size_t n = text ? strlen(text) : 0;
    char* buf = (char*)jpgMalloc(n + 3);
    buf[0] = kJvconControl;
    buf[1] = letter;
    if (n)
        memcpy(buf + 2, text, n);
    buf[n + 2] = '\n';
    jvconChildWrite(buf, (int)(n + 3));
    free(buf);
}

void jvcon_schedule_tick() {
    g_parent.next_tick = jvcon_tick_count() + (uint32_t)g_parent.interval * kJvconTickUnitMs;
    if (g_parent.next_tick == 0)
        g_parent.next_tick = 1;
}

// True once the tick count has reached `when` (wrap-safe).
bool jvcon_reached(uint32_t when) {
    return (int32_t)(jvcon_tick_count() - when) >= 0;
}

void jvcon_worker_tick() {
    char line[64];
    snprintf(line, sizeof line, "$TIME$ %d", g_parent.interval);
    jvcon_send_text(line);
}

} // namespace

extern "C" {

int jvconSocketsStart(void) {
    // Sockets need no start-up here; a send to a vanished parent must fail rather than raise
    // SIGPIPE, which each send asks for itself.
    g_parent.sockets_started = true;
    return 0;
}

int jvconConnect(const char* host, int port) {
    if (!g_parent.sockets_started && jvconSocketsStart() != 0)
        return -1;
    if (g_parent.socket >= 0) {
        close(g_parent.socket);
        g_parent.socket = -1;
        g_parent.mode = JVCON_CONNECT_NONE;
    }
    if (!host)
        host = "";
    jpgPrintStamped("Connecting to server \"%s\" on port %d\n", host, port);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return jpgErrorReport(13001, 1, "Failed to create socket\n");
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    bool resolved = false;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
        address.sin_addr = ((struct sockaddr_in*)found->ai_addr)->sin_addr;
        resolved = true;
    }
    if (found)
        freeaddrinfo(found);
    if (!resolved && inet_pton(AF_INET, host, &address.sin_addr) != 1)
        address.sin_addr.s_addr = htonl(INADDR_NONE);
    if (port <= 0 || port > 65535 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        int error = port <= 0 || port > 65535 ? EINVAL : errno;
        close(fd);
        return jpgErrorReport(13002, 1, "Failed to connect to %s:%d (%d)\n", host, port, error);
    }
    g_parent.socket = fd;
    g_parent.mode = JVCON_CONNECT_SOCKET;
    jpgPrintStamped("Connection established\n");
    return 0;
}

int jvconPipeStart(void) {
    if (g_parent.socket >= 0) {
        close(g_parent.socket);
        g_parent.socket = -1;
    }
    g_parent.input = STDIN_FILENO;
    g_parent.output = STDOUT_FILENO;
    g_parent.mode = JVCON_CONNECT_PIPE;
    return 0;
}

int jvconConnectionMode(void) {
    return g_parent.mode;
}

int jvconChildWrite(const void* bytes, int count) {
    if (!bytes || count < 0)
        return -1;
    if (jpgMonitorBegin(jvconChannelIndex(), JVCON_TRACE_PARENT))
        jpgPrintf("jvconChildWrite %d [%.*s]\n", count, count < 4095 ? count : 4095,
                  (const char*)bytes);
    if (g_parent.mode == JVCON_CONNECT_SOCKET) {
        ssize_t sent = send(g_parent.socket, bytes, (size_t)count, MSG_NOSIGNAL);
        if (sent <= 0)
            jpgFatal("Lost connection to Parent\n");
        return (int)sent;
    }
    if (g_parent.output < 0)
        g_parent.output = STDOUT_FILENO;
    return (int)write(g_parent.output, bytes, (size_t)count);
}

void jvconParentPrintf(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (jvconMode() == JVCON_MODE_JVCONVERT) {
        size_t n = strlen(text);
        char buf[sizeof text + 2];
        buf[0] = kJvconControl;
        buf[1] = 'I';
        memcpy(buf + 2, text, n);
        jvconChildWrite(buf, (int)(n + 2));
    } else {
        jpgPrintStamped("%s", text);
    }
}

void jvconTimeoutsSet(jrcpFile* recipe) {
    int long_timeout = 0, short_timeout = 0;
    if (recipe) {
        long_timeout = jrcpGetInt(recipe->settings, "timeoutLong", 0);
        short_timeout = jrcpGetInt(recipe->settings, "timeoutShort", 0);
    }
    if (long_timeout <= 0 || short_timeout <= 0)
        long_timeout = short_timeout = 0;
    g_parent.short_timeout = short_timeout;
    g_parent.long_timeout = long_timeout;
    g_parent.interval = short_timeout;
}

void jvconProgressStart(int kind, const char* label) {
    if (!label)
        label = "";
    g_parent.spinner = -1;
    int mode = jvconMode();
    if (mode == JVCON_MODE_JVCONVERT) {
        jvcon_send_control('S', label);
    } else if (mode == JVCON_MODE_WORKER) {
        g_parent.interval = kind == JVCON_PHASE_LONG    ? g_parent.long_timeout
                            : kind == JVCON_PHASE_SHORT ? g_parent.short_timeout
                                                        : 0;
        if (g_parent.interval != 0) {
            char* line = (char*)jpgMalloc(strlen(label) + 32);
            sprintf(line, "$TIME$ %d %s", g_parent.interval, label);
            jvcon_send_text(line);
            free(line);
            jvcon_schedule_tick();
        }
    }
    jpgPrintStamped("%s : ", label);
}

void jpgProgressTick(void) {
    if (g_parent.interval == 0)
        return;
    if (g_parent.next_tick != 0 && !jvcon_reached(g_parent.next_tick))
        return;
    int mode = jvconMode();
    if (mode == JVCON_MODE_JVCONVERT) {
        jvcon_send_control('A', nullptr);
    } else if (mode == JVCON_MODE_WORKER) {
        jvcon_worker_tick();
    } else {
        if (jpgOutputStateGet()->console <= 0)
            return;
        g_parent.spinner = (g_parent.spinner + 1) & 3;
        if (jvconSpinnerFace())
            jpgPrintTransient(":-%c", "|(|)"[g_parent.spinner]);
        else
            jpgPrintTransient("%c", "|/-\\"[g_parent.spinner]);
    }
    jvcon_schedule_tick();
}

void jvconProgressComplete(void) {
    int mode = jvconMode();
    if (mode == JVCON_MODE_JVCONVERT) {
        jvcon_send_control('C', nullptr);
    } else if (mode == JVCON_MODE_WORKER) {
        jpgProgressTick();
    }
    jpgPrintf("COMPLETE\n");
}

void jvconOutputFileSet(const char* path) {
    if (!path) {
        free(g_parent.output_file);
        g_parent.output_file = nullptr;
        return;
    }
    if (g_parent.output_file)
        return;
    g_parent.output_file = jpgStrdup(path);
    if (jvconMode() == JVCON_MODE_JVCONVERT)
        jvcon_send_control('O', path);
    else
        jvconParentPrintf("Output file: %s\n", path);
}

int jvconAskFlip(int total, int flipped) {
    char text[160];
    int n = snprintf(text, sizeof text, "\nSection with %d triangles, %d flipped. Flip (y/n/q) ? ",
                     total + flipped, flipped);
    if (jvconMode() == JVCON_MODE_JVCONVERT) {
        text[n++] = kJvconControl;
        text[n++] = 'F';
        text[n++] = '\n';
        text[n] = '\0'; // ends the text; not sent
    }
    jvconChildWrite(text, n);
    __fpurge(stdin);
    int c = getchar();
    if (c != EOF && c <= 96)
        c += 32;
    if (c == 'y')
        return JVCON_FLIP_YES;
    if (c == 'q')
        return JVCON_FLIP_QUIT;
    return JVCON_FLIP_NO;
}

void jvconExitCleanup(void) {
    jvconWgmTerminate();
    if (g_parent.socket >= 0) {
        close(g_parent.socket);
        g_parent.socket = -1;
        g_parent.mode = JVCON_CONNECT_NONE;
    }
    g_parent.sockets_started = false;
    free(g_parent.output_file);
    g_parent.output_file = nullptr;
}

} // extern "C"
