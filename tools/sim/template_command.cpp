// pell2-sim template: one template of the object type table, field by field.
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game_state.h"
#include "game/object_type_table.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tools/sim/sim.h"

namespace {

// Builds the object type table afresh for one difficulty, copies a single entry out and prints it
// as name=value pairs on one line. The command saves the table, the first animation of each set
// and the difficulty, runs the two initialisers, takes its copy and restores all three before it
// prints. DescribeTemplate works from that copy and from the animation references of the same
// type. Hex writes a negative number as a sign and a magnitude, so -32768 becomes -0x8000 and not
// sixteen digits.
std::string Hex(int64_t v) {
    char text[32];
    snprintf(text, sizeof text, "%s0x%" PRIX64, v < 0 ? "-" : "", static_cast<uint64_t>(v < 0 ? -v : v));
    return text;
}

// The set indexes the name list, so it must not be negative; the caller tests that first.
std::string AnimText(ObjectTypeAnim a) {
    return std::string(anim_set_names[a.set]) + "+" + std::to_string(a.offset);
}

// Decimal and 0x hex are both taken, so 31 and 0x1F name the same type. An empty word, trailing
// characters or a value outside low..high fail and leave *out alone.
bool ParseInt(const std::string& word, long low, long high, long* out) {
    char* end = nullptr;
    long v = strtol(word.c_str(), &end, 0);
    if (word.empty() || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

// The template's fields in record order: non-zero ones, and the animations
// its row names even where they evaluate to 0.
std::string DescribeTemplate(const GameObject& o, const ObjectTypeAnims& refs) {
    std::string text;
    // A space goes before each field but the first, so the line has none at either end.
    auto put = [&](const char* name, const std::string& value) {
        if (!text.empty()) text += ' ';
        text += name;
        text += '=';
        text += value;
    };
    // Zero fields are left out, here and in hex below, so a name absent from the line means 0.
    auto dec = [&](const char* name, int64_t v) {
        if (v) put(name, std::to_string(v));
    };
    auto hex = [&](const char* name, int64_t v) {
        if (v) put(name, Hex(v));
    };
    auto anim = [&](const char* name, int64_t v, ObjectTypeAnim ref) {
        // A named set wins over the stored number, which was worked out with the first animation
        // of each set at 0 and so does not tell the sets apart.
        if (ref.set >= 0) put(name, AnimText(ref));
        else dec(name, v);
    };

    // A known behaviour prints its name, None prints 0 and anything else its number. The unsigned
    // cast keeps a value with the top bit set from printing as negative.
    const BehaviourEntry* behaviour = FindBehaviour(static_cast<uint32_t>(o.proc));
    put("proc", behaviour ? behaviour->name : o.proc == Behaviour::None ? "0" : Hex(static_cast<uint32_t>(o.proc)));
    dec("origin_x", o.origin_x);
    dec("origin_y", o.origin_y);
    dec("x", o.x);
    dec("y", o.y);
    hex("speed_x", o.speed_x);
    hex("speed_y", o.speed_y);
    hex("accel_x", o.accel_x);
    hex("accel_y", o.accel_y);
    dec("counter", o.counter);
    dec("frame", o.frame);
    dec("counter2", o.counter2);
    hex("creator", o.creator);
    anim("anim", o.anim, refs.anim);
    dec("anim_set", o.anim_set);
    anim("kill_anim", o.kill_anim, refs.kill_anim);
    dec("freeze", o.freeze);
    dec("light_type", o.light_type);
    dec("frame_index", o.frame_index);
    dec("hit_mode", o.hit_mode);
    dec("energy", o.energy);
    dec("light_intensity", o.light_intensity);
    hex("kind", o.kind);
    dec("state", o.state);
    dec("points", o.points);
    dec("type", o.type);
    dec("direction", o.direction);
    dec("hit_flash", o.hit_flash);
    dec("saved_state", o.saved_state);
    dec("strength", o.strength);
    anim("special", o.special, refs.special);
    // The object holds these as separate members; gathered here, index 0 prints as aux1 and index
    // 10 as aux11.
    const int32_t aux[] = {o.aux1, o.aux2, o.aux3, o.aux4, o.aux5, o.aux6, o.aux7, o.aux8, o.aux9, o.aux10, o.aux11};
    for (int i = 0; i < 11; ++i) dec(("aux" + std::to_string(i + 1)).c_str(), aux[i]);
    dec("sound_channel", o.sound_channel);
    dec("shot_lifetime", o.shot_lifetime);
    return text;
}

} // namespace

int SimTemplateCommand(const Args& args, FILE* out, FILE* err) {
    // -1 marks that no type was given yet. The difficulty starts from the game's current one,
    // which --difficulty replaces.
    long type = -1, difficulty = level_state.difficulty;
    bool ok = true;
    for (size_t i = 0; i < args.size() && ok; ++i) {
        // A --difficulty without a value fails this test, is then refused as a type or as a
        // surplus word, and ends in the usage text.
        if (args[i] == "--difficulty" && i + 1 < args.size()) ok = ParseInt(args[++i], 0, 2, &difficulty);
        else if (type < 0) ok = ParseInt(args[i], 0, 255, &type);
        else ok = false;
    }
    if (!ok || type < 0) {
        PrintSimCommandUsage("template", err);
        return 2;
    }

    // Built as at start-up, before any set is loaded; the game's own table is left as it was.
    static GameObject saved[256];
    memcpy(saved, ObjectTypeTable, sizeof saved);
    const int32_t saved_difficulty = level_state.difficulty;
    uint32_t saved_first[kAnimSetCount];
    memcpy(saved_first, anim_set_first, sizeof saved_first);
    // With each set starting at 0, the result does not depend on which sets happen to be loaded.
    memset(anim_set_first, 0, sizeof anim_set_first);
    level_state.difficulty = static_cast<int32_t>(difficulty);
    memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    InitShotTypes();
    InitObjectTypes();
    // Copied by value, because the next line overwrites the table.
    const GameObject built = ObjectTypeTable[type];
    memcpy(ObjectTypeTable, saved, sizeof saved);
    memcpy(anim_set_first, saved_first, sizeof saved_first);
    level_state.difficulty = saved_difficulty;

    fprintf(out, "%s\n", DescribeTemplate(built, ObjectTypeAnimRefs(static_cast<int>(type))).c_str());
    return 0;
}
