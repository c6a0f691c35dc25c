// The state dump of network test runs. A block per dump:
//   dump <when>
//   player <n> active <a> client <c> x <px> y <px> energy <e> score <s> treasure <t> name <name>
//   console <byte 0> <text>
//   gem <slot> id <net id> proc <behaviour code> type <t> x <px> y <px>
//   net_failure_reason <r>
//   login_state <s>
//   end
// Names and texts come from peers: they are written with every byte outside
// printable ASCII as '?', so no line of the dump can be forged.
#include "frontend/test_dump.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/game.h"
#include "game/records.h"
#include "host/host.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "platform/platform.h"

namespace {

std::string dump_path;
bool exit_hook_set = false;

constexpr uint8_t kFirstGemType = 63, kLastGemType = 66;

void AppendPrintable(std::string* out, const char* text, size_t size) {
    for (size_t i = 0; i < size && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out->push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
}

void AppendLine(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(std::string* out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out->append(line);
}

void AppendTail(std::string* out) {
    AppendLine(out, "net_failure_reason %u\n", static_cast<unsigned>(net_failure_reason));
    AppendLine(out, "login_state %u\n", static_cast<unsigned>(local_client.login_state));
}

void WriteBlock(const std::string& text) {
    if (dump_path.empty()) return;
    FILE* f = fopen(dump_path.c_str(), "ab");
    if (!f) {
        f_log_msg("TEST: cannot write the dump \"%s\"", dump_path.c_str());
        return;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

void DumpAtExit() {
    std::string text = "dump exit\n";
    AppendTail(&text);
    text += "end\n";
    WriteBlock(text);
}

void DumpForScript(uint32_t line) {
    char when[32];
    snprintf(when, sizeof when, "script line %u", line);
    WriteTestDump(when);
}

uint32_t GameTicks() { return static_cast<uint32_t>(game_ticks); }

bool ConsoleHas(const char* text) {
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        const char* line = reinterpret_cast<const char*>(console_lines[i]) + 1;
        if (memmem(line, strnlen(line, CONSOLE_LINE_SIZE - 1), text, strlen(text))) return true;
    }
    return false;
}

} // namespace

uint32_t PlayersInGame() {
    uint32_t count = 0;
    for (const Player& p : players)
        if (p.active == kPlayerJoined) ++count;
    return count;
}

std::string TestDumpText(const char* when) {
    std::string text = "dump ";
    AppendPrintable(&text, when, strlen(when));
    text += '\n';
    for (int i = 0; i < 32; ++i) {
        const Player& p = players[i];
        if (!p.active) continue;
        AppendLine(&text, "player %d active %d client %d x %d y %d energy %d score %d treasure %d name ", i,
                   p.active, p.client, p.x >> 16, p.y >> 16, p.energy, p.mode_score, p.pickup_counts[1]);
        AppendPrintable(&text, p.name, sizeof p.name);
        text += '\n';
    }
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        const char* line = reinterpret_cast<const char*>(console_lines[i]);
        AppendLine(&text, "console %u ", static_cast<unsigned>(console_lines[i][0]));
        AppendPrintable(&text, line + 1, CONSOLE_LINE_SIZE - 1);
        text += '\n';
    }
    if (objects) {
        for (int32_t s = 1; s < object_high_water && s < object_capacity; ++s) {
            const GameObject& o = objects[s];
            if (o.proc == Behaviour::None || o.type < kFirstGemType || o.type > kLastGemType) continue;
            AppendLine(&text, "gem %d id 0x%04X proc 0x%08X type %u x %d y %d\n", s,
                       object_net_ids ? static_cast<unsigned>(object_net_ids[s]) : 0u, static_cast<uint32_t>(o.proc),
                       static_cast<unsigned>(o.type), o.x >> 16, o.y >> 16);
        }
    }
    AppendTail(&text);
    text += "end\n";
    return text;
}

void WriteTestDump(const char* when) {
    if (!dump_path.empty()) WriteBlock(TestDumpText(when));
}

void StartTestDump() {
    HostSetTestScriptGameHooks({PlayersInGame, DumpForScript, GameTicks, ConsoleHas});
    const char* path = getenv("PELL2_TEST_DUMP");
    if (!path || !*path) return;
    // The working folder moves to the program's folder: a relative name is
    // taken from where the program started.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    dump_path = error ? std::string(path) : absolute.string();
    if (!exit_hook_set) {
        exit_hook_set = true;
        std::atexit(DumpAtExit);
    }
}
