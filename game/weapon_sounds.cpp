// The firing sounds: one per weapon, some picked at random from a few, some
// at a fixed rate that depends on the hero.
#include "game/game_state.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "game/weapons.h"
#include "platform/platform.h"

namespace {

using namespace sound_id;

// A weapon's sounds: one of count ids, picked by random & (count - 1) when
// by_mask is set, else by random % count. rate 0 plays the sample's own rate.
struct WeaponSound {
    uint8_t count; // 0: none
    bool by_mask;
    int32_t rate;
    int32_t ids[4];
};

constexpr WeaponSound kNone{};

// By weapon index, normal then powered. Weapons 0 and 1 depend on the form
// as well and are picked in PlayWeaponSound.
constexpr WeaponSound kSounds[kWeaponCount][2] = {
    {kNone, kNone},
    {kNone, kNone},
    {{3, false, 0, {AMMO_ICEGUN, AMMO_ICEGUN2, AMMO_ICEGUNPU}},
     {4, true, 0, {AMMO_ICEPU1, AMMO_ICEPU1 + 1, AMMO_ICEPU1 + 2, AMMO_ICEPU1 + 3}}},
    {{1, false, 0, {AMMO_MISSILE}}, {1, false, 0, {AMMO_MISSILE}}},
    {{1, false, 0, {AMMO_LAZRAYS}}, {1, false, 0, {AMMO_LAZRAYS}}},
    {kNone, kNone},
    {kNone, kNone},
    {{1, false, 0, {AMMO_GUNVELOCITY}}, {1, false, 0, {AMMO_GUNVELOCITY}}},
    {{2, true, 0, {AMMO_LASER2, AMMO_LASER3}}, {2, true, 0, {AMMO_LASER2, AMMO_LASER3}}},
    {kNone, kNone},
    {{2, true, 8025, {AMMO_FIREGUN2A, AMMO_FIREGUN1A}}, {2, true, 8025, {AMMO_FIREGUN2A, AMMO_FIREGUN1A}}},
    {{2, true, 0, {AMMO_BLUB1, AMMO_BLUB2}}, {2, true, 0, {AMMO_BLUB1, AMMO_BLUB2}}},
    {{1, false, 0, {COMMON_ELECTRIC1}}, {1, false, 0, {COMMON_ELECTRIC1}}},
    {{1, false, 0, {AMMO_LASER}}, {1, false, 0, {AMMO_LASER}}},
};

int32_t Pick(const WeaponSound& s) {
    if (s.count == 1) return s.ids[0];
    const uint32_t r = RandomDraw();
    return s.ids[s.by_mask ? r & (s.count - 1u) : r % s.count];
}

} // namespace

void PlayWeaponSound(int player, int32_t x, int32_t y, int32_t weapon, int32_t powered) {
    if (player < 0 || player >= kMaxPlayers || weapon < 0 || weapon >= kWeaponCount) return;
    const int32_t form = players[player].form;
    int32_t sound = -1, rate = 0;
    if (weapon == 0) {
        rate = 22050;
        if (!powered && form == kFormPell) {
            sound = AMMO_GUNPELL;
        } else if (!powered) {
            static const int32_t kGuns[3] = {AMMO_GUN3PLOP, AMMO_GUN1, AMMO_GUN2};
            sound = kGuns[RandomDraw() % 3];
        } else if (form == kFormRusk) {
            sound = (RandomDraw() & 1) ? AMMO_GUN3PLOP : AMMO_FUMP;
            rate = 0;
        } else {
            sound = AMMO_FUMP;
        }
    } else if (weapon == 1) {
        static const int32_t kFlops[6] = {AMMO_GUNFLPL,     AMMO_GUNFLP,     AMMO_GUNFLP1,
                                          AMMO_GUNFLP1 + 1, AMMO_GUNFLP1 + 2, AMMO_GUNFLP1 + 3};
        const uint32_t i = RandomDraw() % 6;
        sound = powered ? AMMO_BMP1 + static_cast<int32_t>(i) : kFlops[i];
        rate = form == kFormPell ? 11025 : 22050;
    } else {
        const WeaponSound& s = kSounds[weapon][powered ? 1 : 0];
        if (s.count == 0) return;
        sound = Pick(s);
        rate = s.rate;
    }
    PlaySoundAt(x, y, sound, 0, rate);
}
