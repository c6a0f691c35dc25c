// Applying one full 250-byte action datagram of mixed actions on a client,
// with all 2560 object slots in use: every record finds its object by its
// network id among them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_game.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "net/action_effects.h"
#include "net/net_actions.h"

namespace {

// Builds a full object array and one action datagram aimed at it, then times applying that same
// datagram again and again. The constructor points the game's object globals at the vectors held
// here, so these must not be resized while the level lives. Records are appended until the next
// would pass the datagram limit, and each names its object by network id, which the client has to
// look up. The destructor detaches the globals and returns to single-player mode with the saved
// level state.
struct ActionLevel {
    std::vector<GameObject> array = std::vector<GameObject>(OBJECT_SLOTS_OTHER_MODES);
    std::vector<uint16_t> ids = std::vector<uint16_t>(OBJECT_SLOTS_OTHER_MODES, 0);
    // Four header bytes with the type in the third; the records start at offset 4.
    std::vector<uint8_t> datagram = {0, 0, dg_SC_ACTIONS, 0};
    // Copied before the constructor's body runs, so it holds the level state from before the
    // limits below are changed.
    LevelState saved_state = level_state;

    ActionLevel() {
        objects = array.data();
        object_net_ids = ids.data();
        object_capacity = OBJECT_SLOTS_OTHER_MODES;
        game_mode = kBattleMode;
        MultiplayerConnection = 1;
        level_state.level_max_px_x = 4095;
        level_state.level_max_px_y = 1023;
        InstallNetActionHandlers();
        // Slot 0 is left out and keeps network id 0. The positions run from 40 to 4039 across and
        // 100 to 499 down, inside the level limits set above.
        for (int s = 1; s < OBJECT_SLOTS_OTHER_MODES; ++s) {
            GameObject& o = array[s];
            o.proc = (s & 1) ? Behaviour::EjectedPickupBehaviour : Behaviour::f_nullsub_2;
            o.x = (40 + (s * 37) % 4000) * kPx;
            o.y = (100 + (s * 11) % 400) * kPx;
            ids[s] = static_cast<uint16_t>(0x100 + s);
        }
        object_high_water = object_free_hint = OBJECT_SLOTS_OTHER_MODES;
        // Records naming objects spread over the array, the later ones far in.
        const uint8_t kinds[] = {actOBJECTEXPLODE, actTRIGGERGENERATOR, actCHANGETARGET, actDIAMONDUPDATE,
                                 actOBJECTSTOMP, actPLAYERFREEZE};
        // The kinds take turns and the loop ends at the first record that doesn't fit, even if a
        // shorter kind would.
        for (int i = 0;; ++i) {
            const uint8_t id = kinds[i % 6];
            if (datagram.size() + net_action_size[id] > ACTION_DATAGRAM_MAX) break;
            // Strides of 397 wrapped over the slots from 1 up: record 0 names slot 1 (id 0x101),
            // record 1 slot 398 (id 0x28E), and record 7 wraps round to slot 221.
            const uint16_t object = static_cast<uint16_t>(0x100 + 1 + (i * 397) % (OBJECT_SLOTS_OTHER_MODES - 1));
            std::vector<uint8_t> r(net_action_size[id], 0);
            r[0] = id;
            // The one kind here that doesn't carry a 16-bit object id after its action byte.
            if (id == actPLAYERFREEZE) {
                r[1] = 1;
                r[2] = 0;
            } else {
                PutU16(r.data() + 1, object);
            }
            // The second id is the next slot's, so this record names two objects: record 2 names
            // slots 795 and 796.
            if (id == actCHANGETARGET) PutU16(r.data() + 3, static_cast<uint16_t>(object + 1));
            if (id == actTRIGGERGENERATOR) r[3] = 1;
            if (id == actDIAMONDUPDATE) {
                PutU16(r.data() + 3, 500);
                PutU16(r.data() + 5, 200);
            }
            datagram.insert(datagram.end(), r.begin(), r.end());
        }
    }
    ~ActionLevel() {
        // Runs before the vectors are destroyed, so the globals never point at freed memory.
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        object_high_water = object_free_hint = 1;
        game_mode = kSinglePlayerMode;
        MultiplayerConnection = 0;
        level_state = saved_state;
    }
};

void BM_ApplyFullActionDatagram(benchmark::State& state) {
    BenchGame game;
    ActionLevel level;
    for (auto _ : state) {
        ApplyServerActions(level.datagram.data(), static_cast<int32_t>(level.datagram.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(level.datagram.size()));
}
BENCHMARK(BM_ApplyFullActionDatagram)->Unit(benchmark::kMicrosecond);

} // namespace
