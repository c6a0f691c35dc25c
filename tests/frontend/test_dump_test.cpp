// The state dump of network test runs: what each block holds, and that
// names and texts from peers cannot forge a line of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/test_dump.h"
#include "game/contacts.h"
#include "game/game.h"
#include "game/records.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_records.h"
#include "tests/support/kept_value.h"

namespace {

class TestDump : public ::testing::Test {
protected:
    void SetUp() override {
        memset(players, 0, sizeof(Player) * 32);
        ConsoleClear();
        memset(slots_, 0, sizeof slots_);
        objects = slots_;
        object_net_ids = ids_;
        object_capacity = 8;
        object_high_water = 8;
        net_failure_reason = 0;
    }
    void TearDown() override {
        memset(players, 0, sizeof(Player) * 32);
        ConsoleClear();
    }
    GameObject slots_[8];
    uint16_t ids_[8] = {};
    KeptValue<GameObject*> kept_objects_{objects};
    KeptValue<uint16_t*> kept_ids_{object_net_ids};
    KeptValue<int32_t> kept_capacity_{object_capacity}, kept_high_{object_high_water};
};

TEST_F(TestDump, ListsPlayersConsoleGemsAndTheNetworksEnd) {
    Player& p = players[2];
    p.active = 2;
    p.client = 1;
    p.x = 100 << 16;
    p.y = 40 << 16;
    p.energy = 5;
    p.mode_score = 3;
    p.pickup_counts[1] = 7;
    strcpy(p.name, "Ann\nplayer 9 active 2");
    players[3].active = 1;
    strcpy(players[3].name, "Bo");
    ConsoleAddLine("Ann joined the game");
    // A gem with its network id, and an object that is no gem.
    slots_[3].proc = Behaviour::EjectedPickupBehaviour;
    slots_[3].type = 63;
    slots_[3].x = 12 << 16;
    slots_[3].y = 34 << 16;
    ids_[3] = 0x8801;
    slots_[4].proc = Behaviour::PickupBehaviour;
    slots_[4].type = 33;
    net_failure_reason = 11;
    const uint8_t login_state = local_client.login_state;
    local_client.login_state = LOGIN_PLAYING;

    const std::string text = TestDumpText("script line 4");
    EXPECT_EQ(text,
              "dump script line 4\n"
              "player 2 active 2 client 1 x 100 y 40 energy 5 score 3 treasure 7 name Ann?player 9 active 2\n"
              "player 3 active 1 client 0 x 0 y 0 energy 0 score 0 treasure 0 name Bo\n"
              "console 255 Ann joined the game\n"
              "gem 3 id 0x8801 proc 0xFFF4C810 type 63 x 12 y 34\n"
              "net_failure_reason 11\n"
              "login_state 5\n"
              "end\n")
        << text;
    local_client.login_state = login_state;
    EXPECT_EQ(PlayersInGame(), 1u) << "only joined players count";
}

} // namespace
