// The fields pell2-sim reads and sets by name: player record fields as
// "p<n>.<field>" (array elements as "p0.ammo[7]"), LevelState fields and the
// globals the front end and the network game share with the game.
#include "tools/sim/sim_fields.h"

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net.h"
#include "platform/platform.h"

namespace {

// Turns a field's name into the place in memory that holds it, then reads, prints or sets it
// there. FindSimField searches the tables and fills a SimField with address, element size, count
// and signedness; ReadSimField, SimFieldText and SetSimField need nothing but that. The tables
// take sizes and types from the declarations themselves through Element, so they follow a changed
// type without an edit. A SimField points straight into the live players, level_state or globals,
// so a value set is seen by the game at once.
template <class T>
struct Element {
    using type = T;
    static constexpr uint32_t count = 1;
};
// An array gives its element type and length: four 16-bit words become size 2 and count 4, where a
// plain field has count 1.
template <class T, size_t N>
struct Element<T[N]> {
    using type = T;
    static constexpr uint32_t count = N;
};

// The offset is counted from the start of the record, so one row serves every player: FindSimField
// adds it to the address of the player that was named.
struct FieldRow {
    const char* name;
    size_t offset;
    // An element over 255 bytes does not compile, because brace initialisation refuses to narrow a
    // constant that does not fit.
    uint8_t size;    // of one element
    uint32_t count;  // elements
    bool is_signed;
    bool text;       // a character array, set from text
};

// The member's own name becomes the name a user types, so renaming a member renames the field.
// Enums and bool count as unsigned under std::is_signed. Only plain char marks a text; signed char
// and unsigned char are different types to std::is_same and stay numbers.
#define FIELD_ROW(Record, f)                                                                           \
    FieldRow {                                                                                         \
        #f, offsetof(Record, f), sizeof(Element<decltype(Record::f)>::type),                           \
            Element<decltype(Record::f)>::count, std::is_signed_v<Element<decltype(Record::f)>::type>, \
            std::is_same_v<Element<decltype(Record::f)>::type, char>                                   \
    }
#define PLAYER(f) FIELD_ROW(Player, f)
#define LEVEL(f) FIELD_ROW(LevelState, f)

// A player member can be named only if it has a row here. The order of the rows does not matter as
// long as the names differ.
const FieldRow player_fields[] = {
    PLAYER(restart_x), PLAYER(restart_y), PLAYER(x), PLAYER(y), PLAYER(speed_x), PLAYER(speed_y), PLAYER(accel_x),
    PLAYER(accel_y), PLAYER(frame), PLAYER(anim), PLAYER(freeze), PLAYER(frame_index), PLAYER(energy),
    PLAYER(hidden), PLAYER(direction), PLAYER(name), PLAYER(skid_ticks), PLAYER(push_ticks), PLAYER(push_at),
    PLAYER(standing_on_object), PLAYER(run), PLAYER(dash), PLAYER(run_release_ticks), PLAYER(crouch_ticks),
    PLAYER(crouch_at), PLAYER(hover), PLAYER(carrier), PLAYER(look_ticks), PLAYER(look_at), PLAYER(look_offset),
    PLAYER(hang), PLAYER(held_by), PLAYER(net_x), PLAYER(net_y), PLAYER(prev_speed_x), PLAYER(prev_speed_y),
    PLAYER(jump_release_ticks), PLAYER(double_jumped), PLAYER(special_move), PLAYER(jump_speed),
    PLAYER(stomp_phase), PLAYER(since_stomp), PLAYER(launched_by), PLAYER(launched_at), PLAYER(spin_ticks),
    PLAYER(at_ledge), PLAYER(warp_request), PLAYER(warp_phase), PLAYER(warp_airborne), PLAYER(warp_target_x),
    PLAYER(warp_target_y), PLAYER(warp_choice), PLAYER(free_above), PLAYER(in_air), PLAYER(free_left),
    PLAYER(free_right), PLAYER(high_above_floor), PLAYER(slope), PLAYER(event_window_x), PLAYER(event_window_y),
    PLAYER(last_centre_event), PLAYER(input_vertical), PLAYER(input_horizontal), PLAYER(idle_ticks),
    PLAYER(idle_anim), PLAYER(idle_prop_ticks), PLAYER(idle_prop_offset), PLAYER(has_companion_bird),
    PLAYER(fire_held), PLAYER(fire_interval), PLAYER(fire_latch), PLAYER(fire_ticks), PLAYER(weapon),
    PLAYER(fire_pose), PLAYER(pickup_flag_78), PLAYER(spray_angle), PLAYER(airboard_turn), PLAYER(loop_channel),
    PLAYER(shield_channel), PLAYER(hpole_ticks), PLAYER(vpole_ticks), PLAYER(pole_exit_speed), PLAYER(pole_tile),
    PLAYER(weapon_change_held), PLAYER(anim_locked), PLAYER(anim_delay), PLAYER(anim_ticks),
    PLAYER(no_gravity_ticks), PLAYER(input_lock), PLAYER(launch_ticks), PLAYER(launch_tile), PLAYER(rider),
    PLAYER(lives), PLAYER(hurt), PLAYER(invulnerable), PLAYER(blink), PLAYER(pickup_word_89), PLAYER(hud_clock),
    PLAYER(score), PLAYER(score_shown), PLAYER(food), PLAYER(pickup_counts), PLAYER(gems_life_level),
    PLAYER(pickup_counts_saved), PLAYER(ammo), PLAYER(powered), PLAYER(pickup_word_77), PLAYER(ammo_saved),
    PLAYER(powered_saved), PLAYER(shield), PLAYER(shield_ticks), PLAYER(fx_word_a), PLAYER(fx_word_b), PLAYER(form),
    PLAYER(character), PLAYER(morph_fx), PLAYER(morph_ticks), PLAYER(platform), PLAYER(platform_kind),
    PLAYER(touched_object), PLAYER(platform_dx), PLAYER(platform_dy), PLAYER(platform_speed_x),
    PLAYER(platform_speed_y), PLAYER(muzzle_flash), PLAYER(pickup_word_79), PLAYER(input_reverse_ticks),
    PLAYER(input_reverse_len), PLAYER(sugar_rush), PLAYER(swimming), PLAYER(kill_count), PLAYER(camera_shake),
    PLAYER(camera_shake_x), PLAYER(camera_shake_y), PLAYER(camera_x), PLAYER(camera_y), PLAYER(camera_prev_x),
    PLAYER(camera_prev_y), PLAYER(camera_lead_x), PLAYER(camera_snap), PLAYER(light_on), PLAYER(light_level),
    PLAYER(light_target), PLAYER(light_start), PLAYER(pull_x), PLAYER(respawn_wait), PLAYER(min_x),
    PLAYER(camera_min_x), PLAYER(local), PLAYER(viewport), PLAYER(mode_score), PLAYER(finish_tick),
    PLAYER(round_stats), PLAYER(finished_ticks), PLAYER(camera_pan), PLAYER(camera_pan_x), PLAYER(camera_pan_y),
    PLAYER(boss), PLAYER(boss_bar), PLAYER(level_end_ticks), PLAYER(name_suffix), PLAYER(fur_colours),
    PLAYER(net_update_tick), PLAYER(net_id), PLAYER(team), PLAYER(carried_flag), PLAYER(net_sent_time),
    PLAYER(client), PLAYER(client_slot), PLAYER(active), PLAYER(input), PLAYER(cheat_count), PLAYER(net_correct_x),
    PLAYER(net_correct_y), PLAYER(net_predict),
};

// These names are looked up before the globals, so a name present in both tables would mean the
// level_state field.
const FieldRow level_fields[] = {
    LEVEL(gravity), LEVEL(water_level), LEVEL(water_target), LEVEL(level_max_tile_x), LEVEL(level_max_tile_y),
    LEVEL(level_max_px_x), LEVEL(level_max_px_y), LEVEL(level_max_x), LEVEL(level_max_y), LEVEL(level_end_mode),
    LEVEL(level_end_counter), LEVEL(level_end_player), LEVEL(score_limit), LEVEL(coin_warps_used),
    LEVEL(level_echo), LEVEL(difficulty), LEVEL(episode_cursor), LEVEL(split_vertical), LEVEL(level_light_level),
    LEVEL(level_light_start), LEVEL(level_light_target), LEVEL(level_light_on), LEVEL(level_crc),
    LEVEL(tileset_crc), LEVEL(current_level_file), LEVEL(centre_message),
};

// Holds a full address where FieldRow holds an offset. The other members keep the same names,
// which lets FindRow and Take work on both kinds of row.
struct GlobalRow {
    const char* name;
    void* address;
    uint8_t size;
    uint32_t count;
    bool is_signed;
    bool text;
};

// The name is given apart from the variable so that the two can differ: low_detail_option is
// reached as "low_detail".
#define GLOBAL(g, name)                                                                                   \
    GlobalRow {                                                                                           \
        name, &g, sizeof(Element<decltype(g)>::type), Element<decltype(g)>::count,                        \
            std::is_signed_v<Element<decltype(g)>::type>, std::is_same_v<Element<decltype(g)>::type, char> \
    }

const GlobalRow globals[] = {
    GLOBAL(level_exit_code, "level_exit_code"),
    GLOBAL(game_paused, "game_paused"),
    GLOBAL(pause_menu_open, "pause_menu_open"),
    GLOBAL(confirm_prompt, "confirm_prompt"),
    GLOBAL(pending_save_load, "pending_save_load"),
    GLOBAL(save_menu_request, "save_menu_request"),
    GLOBAL(setup_menu_request, "setup_menu_request"),
    GLOBAL(help_screen_request, "help_screen_request"),
    GLOBAL(return_snapshot_active, "return_snapshot_active"),
    GLOBAL(return_level_name, "return_level_name"),
    GLOBAL(attract_mode, "attract_mode"),
    GLOBAL(attract_step, "attract_step"),
    GLOBAL(recording_macro, "recording_macro"),
    GLOBAL(cheat_mode, "cheat_mode"),
    GLOBAL(direct_level, "direct_level"),
    GLOBAL(low_detail_option, "low_detail"),
    GLOBAL(ambient_lighting_option, "ambient_lighting"),
    GLOBAL(info_display, "info_display"),
    GLOBAL(MultiplayerConnection, "MultiplayerConnection"),
    GLOBAL(is_server, "is_server"),
    GLOBAL(is_client, "is_client"),
    GLOBAL(own_client, "own_client"),
};

template <class Row>
const Row* FindRow(const Row* rows, size_t count, const std::string& name) {
    // The comparison is exact and case-sensitive, so an index must be split off the name before
    // the search.
    for (size_t i = 0; i < count; ++i)
        if (name == rows[i].name) return &rows[i];
    return nullptr;
}

// "ammo[7]" into "ammo" and 7; without brackets the index is -1.
bool SplitIndex(const std::string& text, std::string* base, long* index) {
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        *base = text;
        *index = -1;
        // The -1 keeps a bare "ammo" apart from "ammo[0]"; Take accepts the bare form only for a
        // single element or a text.
        return true;
    }
    // At least one digit must stand between the brackets. In "ammo[7]" the bracket is at 4 and the
    // size is 7, so 6 < 7 passes; "ammo[]" has size 6 and is refused.
    if (text.back() != ']' || open + 2 >= text.size()) return false;
    const std::string digits = text.substr(open + 1, text.size() - open - 2);
    // Allowing digits only refuses signs, spaces and a second pair of brackets, and the limit of
    // four keeps the number far inside the range of long.
    if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *index = strtol(digits.c_str(), nullptr, 10);
    *base = text.substr(0, open);
    return true;
}

template <class Row>
bool Take(const Row& row, uint8_t* address, long index, const std::string& name, SimField* field,
          std::string* error) {
    // A text is handed over whole: count keeps the array's length, which SimFieldText and
    // SetSimField use as their bound.
    if (row.text) {
        if (index >= 0) {
            *error = "'" + name + "' is a text and takes no index";
            return false;
        }
        *field = {name, address, 1, row.count, false, true};
        return true;
    }
    // An array needs an index, while a single value may be written bare or with [0].
    if (index < 0 && row.count > 1) {
        *error = "'" + name + "' has " + std::to_string(row.count) + " elements: name one as " + name + "[i]";
        return false;
    }
    if (index >= static_cast<long>(row.count)) {
        *error = "'" + name + "' has no element " + std::to_string(index);
        return false;
    }
    // The address passed in is the start of the field, so the element is added here: index 7 of
    // 2-byte elements lies 14 bytes on. The result has count 1 because it names that one element.
    const long element = index < 0 ? 0 : index;
    *field = {name, address + element * row.size, row.size, 1, row.is_signed, false};
    return true;
}

} // namespace

bool FindSimField(const std::string& name, SimField* field, std::string* error) {
    std::string base;
    long index = -1;
    // Only a p followed by a digit means a player, so globals such as "pause_menu_open" go on to
    // the later tables. Each failure below sets *error and leaves *field as it was.
    if (name.size() > 1 && name[0] == 'p' && name[1] >= '0' && name[1] <= '9') {
        const size_t dot = name.find('.');
        char* end = nullptr;
        const long player = strtol(name.c_str() + 1, &end, 10);
        // The number must end exactly at the dot, which refuses "p1x.lives". The missing dot is
        // tested first because the pointer comparison needs a real position. A number too large
        // for long comes back as the largest long and fails the range test.
        if (dot == std::string::npos || end != name.c_str() + dot || player < 0 || player >= kMaxPlayers) {
            *error = "'" + name + "': players are p0 to p31, as p0.field";
            return false;
        }
        if (!SplitIndex(name.substr(dot + 1), &base, &index)) {
            *error = "'" + name + "': a bad element index";
            return false;
        }
        const FieldRow* row = FindRow(player_fields, std::size(player_fields), base);
        if (!row) {
            *error = "'" + name + "': the player record has no field '" + base + "'";
            return false;
        }
        return Take(*row, reinterpret_cast<uint8_t*>(&players[player]) + row->offset, index, name, field, error);
    }
    if (!SplitIndex(name, &base, &index)) {
        *error = "'" + name + "': a bad element index";
        return false;
    }
    if (const FieldRow* row = FindRow(level_fields, std::size(level_fields), base))
        return Take(*row, reinterpret_cast<uint8_t*>(&level_state) + row->offset, index, name, field, error);
    if (const GlobalRow* row = FindRow(globals, std::size(globals), base))
        return Take(*row, static_cast<uint8_t*>(row->address), index, name, field, error);
    *error = "unknown field '" + name + "'";
    return false;
}

int64_t ReadSimField(const SimField& f) {
    // The bytes are copied out, so the address needs no particular alignment. The byte 0xFF gives
    // -1 in a signed field and 255 in an unsigned one.
    if (f.size == 1) {
        uint8_t v;
        memcpy(&v, f.address, 1);
        return f.is_signed ? static_cast<int8_t>(v) : v;
    }
    if (f.size == 2) {
        uint16_t v;
        memcpy(&v, f.address, 2);
        return f.is_signed ? static_cast<int16_t>(v) : v;
    }
    // Every size other than 1 and 2 is read as 4 bytes, so a row's elements must be 1, 2 or 4
    // bytes long.
    uint32_t v;
    memcpy(&v, f.address, 4);
    return f.is_signed ? static_cast<int32_t>(v) : v;
}

std::string SimFieldText(const SimField& f) {
    if (f.text) {
        const char* p = static_cast<const char*>(f.address);
        // strnlen stops at the array's end, so a text that fills its array without a terminating
        // zero is still read within bounds.
        return std::string(p, strnlen(p, f.count));
    }
    const int64_t v = ReadSimField(f);
    char text[32];
    // Four-byte fields print as eight hex digits whatever their sign, so 65536 is 0x00010000;
    // smaller ones print in decimal. SetSimField accepts both spellings back.
    if (f.size == 4) snprintf(text, sizeof text, "0x%08" PRIX32, static_cast<uint32_t>(v));
    else snprintf(text, sizeof text, "%" PRId64, v);
    return text;
}

bool SetSimField(const SimField& f, const std::string& value, std::string* error) {
    if (f.text) {
        // One place is kept for the terminating zero: an array of 16 takes up to 15 characters.
        if (value.size() >= f.count) {
            *error = "'" + f.name + "' holds at most " + std::to_string(f.count - 1) + " characters";
            return false;
        }
        // Clearing the whole array first removes the tail of a longer old text and supplies the
        // terminating zero, which the copy does not include.
        memset(f.address, 0, f.count);
        memcpy(f.address, value.data(), value.size());
        return true;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    // Base 0 reads the prefix: 0x10 is 16, and a leading zero means octal, so 010 is 8.
    const long long v = strtoll(value.c_str(), &end, 0);
    const int bits = 8 * f.size;
    // For a signed byte the range is -128 to 255, for an unsigned one 0 to 255. In the signed byte
    // 200 is stored as 0xC8 and reads back as -56.
    const int64_t low = f.is_signed ? -(int64_t{1} << (bits - 1)) : 0;
    // A field also takes its unsigned spelling (0xFFFFFFFF for -1 of a 32-bit field).
    const int64_t high = (int64_t{1} << bits) - 1;
    // *end catches anything left after the number, as in "5x". An empty value needs its own test,
    // because there *end is already the terminating zero.
    if (value.empty() || *end || errno || v < low || v > high) {
        *error = "'" + value + "' does not fit '" + f.name + "'";
        return false;
    }
    // The conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF and its low bytes are right for
    // the narrower fields too.
    const uint32_t word = static_cast<uint32_t>(v);
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                        static_cast<uint8_t>(word >> 24)};
    // The low byte comes first, so the first f.size bytes hold the value as a little-endian
    // machine stores it: 0x1234 in a 2-byte field is written as 34 12.
    memcpy(f.address, bytes, f.size);
    return true;
}
