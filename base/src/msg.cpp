// User messages: placeholder formatting, output and the numbered catalogue.
#include <qb/msg.h>
#include <qb/report.h>
#include <qb/text.h>

#include <atomic>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int kMaxArguments = 10;

std::atomic<bool> g_output_on{true};

std::mutex g_catalogue_lock;
std::map<int32_t, std::string>& catalogue() {
    static std::map<int32_t, std::string> texts;
    return texts;
}

struct Placeholder {
    size_t at;    // offset of its '%' in the key
    int index;    // the number written in the key
    char conv;    // 'd', 's' or 'w'
    int argument; // the argument it shows
};

union Value {
    int number;
    const char* text;
    const char16_t* wide;
};

std::string utf8_of(const char16_t* wide) {
    // Every UTF-16 unit gives at most three UTF-8 bytes.
    std::string text(static_cast<size_t>(wslen(wide)) * 3 + 1, '\0');
    wstostr(wide, text.data(), text.size());
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

// Formats `key` with `args` into UTF-8 text. QB_MSG_OK or QB_MSG_BAD_KEY (reported).
int format_message(const char* routine, const char* key, va_list args, std::string& out) {
    out.clear();
    Placeholder places[kMaxArguments];
    int count = 0;
    bool repeated = false;
    unsigned seen = 0;
    const char* problem = nullptr;
    for (size_t i = 0; key[i] != '\0' && problem == nullptr; ++i) {
        if (key[i] != '%')
            continue;
        char next = key[i + 1];
        if (next == '%') {
            ++i;
            continue;
        }
        char conv = next != '\0' ? key[i + 2] : '\0';
        if (next < '0' || next > '9' || (conv != 'd' && conv != 's' && conv != 'w')) {
            problem = "a placeholder is not %<digit><d, s or w>";
        } else if (count == kMaxArguments) {
            problem = "more than ten placeholders";
        } else {
            int index = next - '0';
            repeated = repeated || (seen & (1u << index)) != 0;
            seen |= 1u << index;
            places[count++] = {i, index, conv, index};
            i += 2;
        }
    }
    char types[kMaxArguments] = {};
    int arguments = 0;
    for (int k = 0; k < count && problem == nullptr; ++k) {
        Placeholder& p = places[k];
        p.argument = repeated ? k : p.index;
        types[p.argument] = p.conv;
        if (p.argument + 1 > arguments)
            arguments = p.argument + 1;
    }
    for (int a = 0; a < arguments && problem == nullptr; ++a)
        if (types[a] == 0)
            problem = "an argument number is skipped";
    if (problem != nullptr) {
        dbg_err_crash(routine, "Malformed message key \"%s\": %s", key, problem);
        return QB_MSG_BAD_KEY;
    }

    Value values[kMaxArguments];
    for (int a = 0; a < arguments; ++a) {
        if (types[a] == 'd')
            values[a].number = va_arg(args, int);
        else if (types[a] == 's')
            values[a].text = va_arg(args, const char*);
        else
            values[a].wide = va_arg(args, const char16_t*);
    }

    size_t from = 0;
    int k = 0;
    for (size_t i = 0; key[i] != '\0';) {
        if (key[i] != '%') {
            ++i;
            continue;
        }
        out.append(key + from, i - from);
        if (key[i + 1] == '%') {
            out += '%';
            i += 2;
        } else {
            const Placeholder& p = places[k++];
            const Value& v = values[p.argument];
            if (p.conv == 'd') {
                char digits[16];
                auto done = std::to_chars(digits, digits + sizeof digits, v.number);
                out.append(digits, done.ptr);
            } else if (p.conv == 's') {
                if (v.text != nullptr)
                    out += v.text;
            } else if (v.wide != nullptr) {
                out += utf8_of(v.wide);
            }
            i += 3;
        }
        from = i;
    }
    out += key + from;
    return QB_MSG_OK;
}

int show(const char* routine, const char* key, va_list args) {
    if (key == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_MSG_BAD_INPUT;
    }
    if (!g_output_on.load(std::memory_order_relaxed))
        return QB_MSG_OK;
    std::string line;
    int status = format_message(routine, key, args, line);
    if (status != QB_MSG_OK)
        return status;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return QB_MSG_OK;
}

int write_wide(const char* routine, char16_t* out, size_t capacity, const char* key, va_list args) {
    if (out == nullptr || capacity == 0 || key == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_MSG_BAD_INPUT;
    }
    out[0] = 0;
    std::string text;
    int status = format_message(routine, key, args, text);
    if (status != QB_MSG_OK)
        return status;
    // Every UTF-8 byte gives at most one UTF-16 unit; strtows cuts at a whole character.
    std::u16string wide(text.size() + 1, u'\0');
    strtows(text.c_str(), wide.data(), wide.size());
    size_t units = static_cast<size_t>(wslen(wide.c_str()));
    strtows(text.c_str(), out, capacity);
    return static_cast<size_t>(wslen(out)) < units ? QB_MSG_CUT : QB_MSG_OK;
}

// The text of a numbered message, or false (reported) when none is registered.
bool catalogue_text(const char* routine, int32_t id, std::string& text) {
    {
        std::lock_guard<std::mutex> hold(g_catalogue_lock);
        auto found = catalogue().find(id);
        if (found != catalogue().end()) {
            text = found->second;
            return true;
        }
    }
    dbg_err_crash(routine, "No message text for id %d", static_cast<int>(id));
    return false;
}

} // namespace

extern "C" {

int msg_put(const char* key, ...) {
    va_list args;
    va_start(args, key);
    int status = show("msg_put", key, args);
    va_end(args);
    return status;
}

int msgID_put(int32_t id, ...) {
    if (!g_output_on.load(std::memory_order_relaxed))
        return QB_MSG_OK;
    std::string key;
    if (!catalogue_text("msgID_put", id, key))
        return QB_MSG_UNKNOWN_ID;
    va_list args;
    va_start(args, id);
    int status = show("msgID_put", key.c_str(), args);
    va_end(args);
    return status;
}

int smsg_put(char16_t* out, const char* key, ...) {
    va_list args;
    va_start(args, key);
    int status = write_wide("smsg_put", out, SMSG_PUT_CAPACITY, key, args);
    va_end(args);
    return status;
}

int smsg_put_buffer(char16_t* out, size_t capacity, const char* key, ...) {
    va_list args;
    va_start(args, key);
    int status = write_wide("smsg_put_buffer", out, capacity, key, args);
    va_end(args);
    return status;
}

int msgID_sput(char16_t* out, int32_t id, ...) {
    if (out == nullptr) {
        dbg_err_crash("msgID_sput", "NULL pointer");
        return QB_MSG_BAD_INPUT;
    }
    out[0] = 0;
    std::string key;
    if (!catalogue_text("msgID_sput", id, key))
        return QB_MSG_UNKNOWN_ID;
    va_list args;
    va_start(args, id);
    int status = write_wide("msgID_sput", out, SMSG_PUT_CAPACITY, key.c_str(), args);
    va_end(args);
    return status;
}

int msgID_sput_buffer(char16_t* out, size_t capacity, int32_t id, ...) {
    if (out == nullptr || capacity == 0) {
        dbg_err_crash("msgID_sput_buffer", "NULL pointer");
        return QB_MSG_BAD_INPUT;
    }
    out[0] = 0;
    std::string key;
    if (!catalogue_text("msgID_sput_buffer", id, key))
        return QB_MSG_UNKNOWN_ID;
    va_list args;
    va_start(args, id);
    int status = write_wide("msgID_sput_buffer", out, capacity, key.c_str(), args);
    va_end(args);
    return status;
}

int msgID_register(int32_t id, const char* text) {
    std::lock_guard<std::mutex> hold(g_catalogue_lock);
    if (text == nullptr)
        catalogue().erase(id);
    else
        catalogue()[id] = text;
    return QB_MSG_OK;
}

void disable_msg_put(void) {
    g_output_on.store(false, std::memory_order_relaxed);
}
void enable_msg_put(void) {
    g_output_on.store(true, std::memory_order_relaxed);
}

} // extern "C"
