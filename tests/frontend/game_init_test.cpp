// The one-time game initialisation.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/library_fixture.h"
#include "tests/support/menu_table_guard.h"

namespace {

// Runs InitGame against a small library that each test writes, then checks the global state it
// leaves. The first test puts wrong values into several globals beforehand, so that the expected
// ones show InitGame's work; the second leaves the plasma picture out of the library.
class GameInitTest : public LibraryFixture {
protected:
    GameInitTest() : LibraryFixture("game_init") {}
    MenuTableGuard menu_guard_;
};

TEST_F(GameInitTest, LoadsTheShieldPlasmaAndSetsTheGameUp) {
    WriteLibrary({{"Shield.Plasma", Bytes(16384, 7)}});
    // The fill makes the clearing visible: byte 100 and the row of type 20 read 0 afterwards only
    // if InitGame wrote them.
    memset(ObjectTypeTable, 0xAB, sizeof ObjectTypeTable);
    level_state.reserved_38 = 5;
    level_exit_code = 2;
    InitGame();
    EXPECT_EQ(shield_plasma[0], 7);
    EXPECT_EQ(shield_plasma[kShieldPlasmaSize - 1], 7);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ObjectTypeTable)[100], 0);
    // Cleared, then built: a type without a row stays empty.
    EXPECT_EQ(ObjectTypeTable[117].proc, Behaviour::TurtleBehaviour);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&ObjectTypeTable[20])[5], 0);
    EXPECT_EQ(level_state.reserved_38, 0);
    EXPECT_EQ(local_player_count, 1);
    EXPECT_EQ(game_player_count, 1);
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(menu_update_callback, &UpdateGameMenuItems);
    EXPECT_EQ(sprite_command_hooks.draw_scaled_picture, &DrawScaledPictureCommand);
}

TEST_F(GameInitTest, MissingShieldPlasmaLeavesAZeroBuffer) {
    WriteLibrary({{"Other", Bytes(4, 1)}});
    // The buffer is global and may still hold the 7s of the test above, so it starts from zero
    // here.
    memset(shield_plasma, 0, sizeof shield_plasma);
    EXPECT_EQ(CatchFatal([] { InitGame(); }), "");
    // ASSERT stops at the first wrong byte instead of reporting one failure for each.
    for (uint8_t b : shield_plasma) ASSERT_EQ(b, 0);
}

} // namespace
