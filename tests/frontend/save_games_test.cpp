// Save games over a level loaded as the game loads one: the whole round trip
// (free slots, procedures installed at run time, the empty procedure), the
// header part, files refused without a change to the game, the preview's
// thumbnail, the secret level's return snapshot and a full load that does
// not fit the level ending the game.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "frontend/save_games.h"
#include "frontend/screens.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/game/game_level_fixture.h"
#include "tests/support/run_tool.h"
#include "tests/support/test_frame.h"

namespace {

using namespace game_test;

void PutWord(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutPacked(Bytes& out, const Bytes& data) {
    uLongf n = compressBound(data.size());
    Bytes packed(n);
    ASSERT_EQ(compress(packed.data(), &n, data.data(), data.size()), Z_OK);
    PutWord(out, uint32_t(n));
    out.insert(out.end(), packed.begin(), packed.begin() + n);
}

template <class T>
Bytes BytesOf(const T& v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    return Bytes(p, p + sizeof v);
}

// A save file put together field by field, independently of the game's writer,
// so that each test can break one part of it.
struct SaveParts {
    uint32_t tag = kSaveVersionTag;
    Bytes thumbnail = Bytes(kThumbnailSize, 3);
    SaveMenuHeader header{};
    SaveGameFields fields{};
    Bytes players = Bytes(kPlayerRecordSize, 0);
    LevelState state{};
    uint32_t object_count = 3;
    Bytes objects;
    Bytes event_map;
    Bytes tile_groups;
    Bytes triggers = Bytes(kTriggerStateSize, 0);
    Bytes tail;

    SaveParts() {
        strcpy(header.save_name, "PARTS");
        strcpy(header.level_file, "Test.w7l");
        strcpy(header.level_title, "Parts title");
        header.player_count = 1;
        strcpy(state.current_level_file, "Test.w7l");
        // Slot 1 free, slot 2 a pickup.
        PutWord(objects, 0);
        PutWord(objects, uint32_t(Behaviour::PickupBehaviour));
        objects.resize(objects.size() + 124, 9);
    }
    Bytes Build() const {
        Bytes out;
        PutWord(out, tag);
        PutPacked(out, thumbnail);
        const Bytes h = BytesOf(header), f = BytesOf(fields);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), f.begin(), f.end());
        PutPacked(out, players);
        PutPacked(out, BytesOf(state));
        PutWord(out, object_count);
        out.insert(out.end(), objects.begin(), objects.end());
        PutPacked(out, event_map);
        PutPacked(out, tile_groups);
        PutPacked(out, triggers);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    }
};

// Everything a load may change, to show that a refused one changed nothing.
struct GameCopy {
    std::vector<Player> players_copy;
    LevelState state;
    int32_t mode, ticks, episode, count, secret, high_water;
    char back[64];
    std::vector<GameObject> objects_copy;
    std::vector<uint32_t> events;
    Bytes groups;
    uint8_t triggers[32];

    static GameCopy Take() {
        GameCopy c;
        c.players_copy.assign(players, players + 32);
        c.state = level_state;
        c.mode = game_mode;
        c.ticks = game_ticks;
        c.episode = episode_index;
        c.count = game_player_count;
        c.secret = return_snapshot_active;
        c.high_water = object_high_water;
        memcpy(c.back, return_level_name, 64);
        if (objects) c.objects_copy.assign(objects, objects + object_capacity);
        for (int32_t y = 0; y < event_map.height; ++y)
            c.events.insert(c.events.end(), event_map.rows[y], event_map.rows[y] + event_map.width);
        if (tile_groups) c.groups.assign(reinterpret_cast<uint8_t*>(tile_groups), reinterpret_cast<uint8_t*>(tile_groups) + tile_groups_size);
        memcpy(c.triggers, trigger_states, 32);
        return c;
    }
    bool operator==(const GameCopy& o) const {
        return memcmp(players_copy.data(), o.players_copy.data(), 32 * sizeof(Player)) == 0 &&
               memcmp(&state, &o.state, sizeof state) == 0 && mode == o.mode && ticks == o.ticks &&
               episode == o.episode && count == o.count && secret == o.secret && high_water == o.high_water &&
               memcmp(back, o.back, 64) == 0 && objects_copy.size() == o.objects_copy.size() &&
               memcmp(objects_copy.data(), o.objects_copy.data(), objects_copy.size() * sizeof(GameObject)) == 0 &&
               events == o.events && groups == o.groups && memcmp(triggers, o.triggers, 32) == 0;
    }
};

class SaveGamesTest : public GameLevelFixture {
protected:
    void SetUp() override {
        GameLevelFixture::SetUp();
        LoadTestLevel("layer 3 8 6\nevent 2 3 17\nevent 5 1 " + std::to_string(0x12345u) + "\n");
        AllocateObjectArray();
        saved_episode_ = episode_index;
        preview_.assign(kSavePreviewBufferSize, 0);
        for (uint32_t i = 0; i < kThumbnailSize; ++i) preview_[i] = uint8_t(i % 16);
        strcpy(reinterpret_cast<char*>(preview_.data() + kThumbnailSize), "SLOT NAME");
        save_preview_buffer = preview_.data();
        MakeGame();
    }
    void TearDown() override {
        save_preview_buffer = nullptr;
        episode_index = saved_episode_;
        return_snapshot_active = 0;
        memset(return_level_name, 0, sizeof return_level_name);
        memset(trigger_states, 0, sizeof trigger_states);
        pending_save_load = save_menu_request = 0;
        level_exit_code = 0;
        game_ticks = 0;
        local_player_count = 1;
        GameLevelFixture::TearDown();
    }

    static void Live(int slot, Behaviour code, int32_t seed) {
        GameObject& g = objects[slot];
        memset(&g, 0, sizeof g);
        g.proc = code;
        g.x = seed * 1000;
        g.aux11 = seed;
        g.unused_126[1] = uint8_t(seed);
        if (slot >= object_high_water) object_high_water = slot + 1;
    }

    // A game in progress: live objects with free slots between them, one
    // installed at run time, one running the empty procedure.
    static void MakeGame() {
        game_player_count = local_player_count = 1;
        game_ticks = 4321;
        episode_index = 2;
        strcpy(level_state.current_level_file, "Test.w7l");
        strcpy(level_info.title, "Test title");
        level_state.level_echo = 77;
        Player& p = players[0];
        p.active = 1;
        p.local = 1;
        p.x = Px(100);
        p.score = 5000;
        p.lives = 3;
        p.pickup_counts[0] = 37;
        Live(1, Behaviour::PickupBehaviour, 1);
        Live(3, Behaviour::KillAnimBehaviour, 3);
        Live(4, Behaviour::f_nullsub_2, 4);
        Live(5, Behaviour::GortBossFireballBehaviour, 5);
        Live(8, Behaviour::WalkingEnemyBehaviour, 8);
        SetEventWord(4, 4, 0xABCDE);
        ASSERT_GT(tile_groups_size, 0u);
        reinterpret_cast<uint8_t*>(tile_groups)[tile_groups_size - 1] = 0x5A;
        trigger_states[7] = 1;
    }

    // The game changes after the save: other objects, map, triggers and player.
    static void Scramble() {
        Live(2, Behaviour::BatBehaviour, 2);
        memset(&objects[3], 0, sizeof(GameObject));
        Live(20, Behaviour::ShotBehaviour, 20);
        objects[1].x = 1;
        SetEventWord(4, 4, 1);
        reinterpret_cast<uint8_t*>(tile_groups)[tile_groups_size - 1] = 0;
        trigger_states[7] = 0;
        players[0].x = Px(5);
        players[0].score = 1;
        level_state.level_echo = 0;
        game_ticks = 1;
        episode_index = 0;
        strcpy(level_state.current_level_file, "Other.w7l");
    }

    std::vector<uint8_t> preview_;
    int32_t saved_episode_ = 0;
};

TEST_F(SaveGamesTest, WholeRoundTripRestoresSlotsProceduresAndTheLevel) {
    const GameCopy before = GameCopy::Take();
    ASSERT_EQ(f_savegame_save(0), 0);

    // Four bytes per free slot, 128 per live one.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.000", &bytes));
    auto c = std::make_unique<SaveFileContents>();
    std::string why;
    ASSERT_TRUE(ParseSaveFile(bytes, true, c.get(), &why)) << why;
    EXPECT_EQ(c->object_count, 9);
    ASSERT_EQ(c->objects.size(), 5u);
    EXPECT_EQ(c->objects[2].code, 0xFFFFFFFFu);
    EXPECT_EQ(c->objects[3].offset - c->objects[2].offset, 128u);    // slot 4 then slot 5
    EXPECT_EQ(c->objects[4].offset - c->objects[3].offset, 124 + 4 * 3u); // slots 6, 7 free
    EXPECT_STREQ(c->header.save_name, "SLOT NAME");
    EXPECT_STREQ(c->header.level_title, "Test title");
    EXPECT_EQ(memcmp(c->thumbnail, preview_.data(), kThumbnailSize), 0);

    Scramble();
    ASSERT_EQ(f_savegame_load(256), 0);
    // The slots the level set-up filled are empty again, as in the saved game.
    EXPECT_TRUE(GameCopy::Take() == before);
    EXPECT_EQ(objects[2].proc, Behaviour::None);
    EXPECT_EQ(objects[20].proc, Behaviour::None);
    EXPECT_EQ(objects[4].proc, Behaviour::f_nullsub_2);
    EXPECT_EQ(objects[5].aux11, 5);
    EXPECT_EQ(objects[8].unused_126[1], 8);
}

TEST_F(SaveGamesTest, HeaderPartLeavesObjectsMapAndTriggersAlone) {
    ASSERT_EQ(f_savegame_save(3), 0);
    Scramble();
    strcpy(level_info.title, "Changed");
    const GameCopy scrambled = GameCopy::Take();
    ASSERT_EQ(f_savegame_load(3), 0);
    const GameCopy after = GameCopy::Take();
    EXPECT_EQ(after.objects_copy.size(), scrambled.objects_copy.size());
    EXPECT_EQ(memcmp(after.objects_copy.data(), scrambled.objects_copy.data(),
                     scrambled.objects_copy.size() * sizeof(GameObject)),
              0);
    EXPECT_EQ(after.events, scrambled.events);
    EXPECT_EQ(after.groups, scrambled.groups);
    EXPECT_EQ(trigger_states[7], 0);
    EXPECT_EQ(object_high_water, scrambled.high_water);
    // The header part came back.
    EXPECT_STREQ(level_state.current_level_file, "Test.w7l");
    EXPECT_STREQ(level_info.title, "Test title");
    EXPECT_EQ(players[0].x, Px(100));
    EXPECT_EQ(players[0].score, 5000);
    EXPECT_EQ(level_state.level_echo, 77);
    EXPECT_EQ(game_ticks, 4321);
    EXPECT_EQ(episode_index, 2);
}

TEST_F(SaveGamesTest, RefusedFilesChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(SaveParts&)> change;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"foreign tag", [](SaveParts& p) { p.tag = 0x20203232; }, nullptr},
        {"no players", [](SaveParts& p) { p.header.player_count = 0; }, nullptr},
        {"five players", [](SaveParts& p) { p.header.player_count = 5; p.players.resize(5 * kPlayerRecordSize); }, nullptr},
        {"unknown mode", [](SaveParts& p) { p.header.game_mode = 9; }, nullptr},
        {"N past the capacity", [](SaveParts& p) { p.object_count = 513; }, nullptr},
        {"N zero", [](SaveParts& p) { p.object_count = 0; p.objects.clear(); }, nullptr},
        {"unknown code", [](SaveParts& p) { p.objects[4] = 0x11; }, nullptr},
        {"unterminated name", [](SaveParts& p) { memset(p.header.save_name, 'A', 32); }, nullptr},
        {"unterminated title", [](SaveParts& p) { memset(p.header.level_title, 'A', 32); }, nullptr},
        {"level path", [](SaveParts& p) { strcpy(p.header.level_file, "../x.w7l"); }, nullptr},
        {"long return level", [](SaveParts& p) { memset(p.fields.return_level, 'R', 40); }, nullptr},
        {"state path", [](SaveParts& p) { strcpy(p.state.current_level_file, "a\\b.w7l"); }, nullptr},
        {"unterminated message", [](SaveParts& p) { memset(p.state.centre_message, 'M', 32); }, nullptr},
        {"short players", [](SaveParts& p) { p.players.resize(1443); }, nullptr},
        {"long players", [](SaveParts& p) { p.players.resize(1445); }, nullptr},
        {"short thumbnail", [](SaveParts& p) { p.thumbnail.resize(100); }, nullptr},
        {"31 triggers", [](SaveParts& p) { p.triggers.resize(31); }, nullptr},
        {"bytes after the end", [](SaveParts& p) { p.tail = Bytes(3, 0); }, nullptr},
        {"truncated", nullptr, [](Bytes& b) { b.resize(b.size() - 5); }},
        {"cut in the header", nullptr, [](Bytes& b) { b.resize(60); }},
        {"huge block length", nullptr, [](Bytes& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }},
        {"damaged stream", nullptr, [](Bytes& b) { b[10] ^= 0xFF; b[11] ^= 0x55; }},
    };
    for (const Case& c : cases) {
        SaveParts parts;
        if (c.change) c.change(parts);
        Bytes file = parts.Build();
        if (c.damage) c.damage(file);
        folder_.Write("SAVEGAME.001", file);
        const GameCopy before = GameCopy::Take();
        EXPECT_EQ(f_savegame_load(1), -1) << c.what;
        EXPECT_EQ(f_savegame_load(257), -1) << c.what;
        EXPECT_TRUE(GameCopy::Take() == before) << c.what;
    }
    // The parts as they are make a file both loads take.
    folder_.Write("SAVEGAME.001", SaveParts().Build());
    EXPECT_EQ(f_savegame_load(1), 0);
    EXPECT_EQ(f_savegame_load(4), -1); // no such file
}

TEST_F(SaveGamesTest, FullLoadThatDoesNotFitTheLevelEndsTheGame) {
    // Passes the header part but holds a map of another size.
    SaveParts parts;
    parts.event_map = Bytes(4 * 9 * 6, 0);
    parts.tile_groups = Bytes(tile_groups_size, 0);
    folder_.Write("SAVEGAME.002", parts.Build());
    ASSERT_EQ(f_savegame_load(2), 0);
    MakeGame();
    const GameCopy before = GameCopy::Take();
    pending_save_load = 258;
    save_menu_request = 1;
    EXPECT_FALSE(FinishPendingSaveLoad());
    EXPECT_EQ(level_exit_code, 3);
    EXPECT_EQ(pending_save_load, 0);
    EXPECT_EQ(save_menu_request, 0);
    EXPECT_TRUE(GameCopy::Take() == before);
    EXPECT_TRUE(Logged("Save game \"SAVEGAME.002\" refused: its event map does not fit the level's 8 x 6 tiles"));

    // The same file with the level's sizes goes through.
    parts.event_map = Bytes(4 * 8 * 6, 0);
    folder_.Write("SAVEGAME.002", parts.Build());
    level_exit_code = 0;
    pending_save_load = 258;
    EXPECT_TRUE(FinishPendingSaveLoad());
    EXPECT_EQ(level_exit_code, 0);
    EXPECT_EQ(objects[2].proc, Behaviour::PickupBehaviour);
    EXPECT_EQ(object_high_water, 3);
}

TEST_F(SaveGamesTest, PreviewThumbnailsOfUniformFrames) {
    uint8_t saved_luminance[256];
    memcpy(saved_luminance, luminance_table, sizeof saved_luminance);
    const PixelFormat16 saved_format = pixel_format;
    for (int i = 0; i < 256; ++i) luminance_table[i] = uint8_t(i);
    pixel_format = {0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
    struct Case {
        int width, height, bits;
        uint32_t pixel;
        uint8_t expected;
    };
    const Case cases[] = {
        {320, 200, 8, 255, 0},    {320, 200, 8, 0, 15},     {640, 480, 8, 255, 0},   {640, 480, 8, 0, 15},
        {640, 480, 8, 128, 7},    {320, 200, 16, 0xFFFF, 0}, {320, 200, 16, 0, 15},  {640, 480, 16, 0xFFFF, 0},
        {640, 480, 16, 0, 15},    {640, 480, 16, 0x8410, 7},
    };
    std::vector<uint8_t> screen(kSavePreviewBufferSize);
    for (const Case& c : cases) {
        ::TestFrame frame(c.width, c.height, c.bits);
        frame.Fill(c.pixel);
        frame.Install();
        WriteSavePreview();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.TMP", &bytes));
        // The tag, the thumbnail block and an empty header.
        uint32_t packed;
        memcpy(&packed, bytes.data() + 4, 4);
        EXPECT_EQ(bytes.size(), 8 + packed + sizeof(SaveMenuHeader));
        save_preview_buffer = screen.data();
        ASSERT_TRUE(ReadSaveThumbnail("SAVEGAME.TMP"));
        save_preview_buffer = preview_.data();
        const std::vector<uint8_t> thumb(screen.begin(), screen.begin() + kThumbnailSize);
        EXPECT_EQ(thumb, std::vector<uint8_t>(kThumbnailSize, c.expected))
            << c.width << "x" << c.height << " " << c.bits << " bits, pixel " << c.pixel;
        EXPECT_EQ(frame.GuardDamage(), "");
    }
    memcpy(luminance_table, saved_luminance, sizeof saved_luminance);
    pixel_format = saved_format;
}

TEST_F(SaveGamesTest, SecretLevelReturnCarriesExactlyTheGainedFields) {
    strcpy(level_info.return_level, "Secret.w7l");
    Player& p = players[0];
    p.ammo[2] = 10;
    ASSERT_EQ(SaveReturnSnapshot(), 0);
    EXPECT_EQ(return_snapshot_active, 1);
    EXPECT_STREQ(return_level_name, "Test.w7l");
    EXPECT_STREQ(level_state.current_level_file, "Secret.w7l");
    const Player at_warp = p;
    const GameCopy level_at_warp = GameCopy::Take();

    // The secret level: 40 coins, a life and a power-up more, elsewhere in it.
    p.pickup_counts[0] = 40;
    p.lives = 4;
    p.powered[3] = 1;
    p.energy = 2;
    p.score = 7777;
    p.ammo[2] = 3;
    p.x = Px(900);
    p.camera_x = Px(800);
    p.frame = 99;
    Scramble();
    players[0].score = 7777;
    players[0].x = Px(900);
    const Player gained = p;

    ASSERT_EQ(RestoreReturnSnapshot(), 0);
    EXPECT_EQ(return_snapshot_active, 0);
    EXPECT_EQ(p.pickup_counts[0], 40);
    EXPECT_EQ(p.lives, 4);
    EXPECT_EQ(p.powered[3], 1);
    EXPECT_EQ(p.score, 7777);
    EXPECT_EQ(p.x, Px(100));
    // Byte by byte: the listed fields from the secret level, the rest from the warp.
    const uint8_t* now = reinterpret_cast<const uint8_t*>(&p);
    const uint8_t* warp = reinterpret_cast<const uint8_t*>(&at_warp);
    const uint8_t* secret = reinterpret_cast<const uint8_t*>(&gained);
    const int ranges[][2] = {{62, 63},     {416, 420},   {424, 428},   {968, 972},   {976, 1000},
                             {1004, 1074}, {1080, 1130}};
    for (int i = 0; i < int(sizeof(Player)); ++i) {
        bool carried = false;
        for (const auto& r : ranges) carried |= i >= r[0] && i < r[1];
        EXPECT_EQ(now[i], carried ? secret[i] : warp[i]) << "byte " << i;
    }
    // The level as it was at the warp.
    const GameCopy after = GameCopy::Take();
    EXPECT_EQ(after.events, level_at_warp.events);
    EXPECT_EQ(memcmp(after.objects_copy.data(), level_at_warp.objects_copy.data(),
                     after.objects_copy.size() * sizeof(GameObject)),
              0);
    EXPECT_EQ(trigger_states[7], 1);
}

TEST_F(SaveGamesTest, AFailedWriteKeepsTheOldSave) {
    ASSERT_EQ(f_savegame_save(1), 0);
    std::vector<uint8_t> old_bytes;
    ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.001", &old_bytes));
    // A folder in the temporary file's place: it cannot be created.
    std::filesystem::create_directory(folder_.path() / "SAVEGAME.001.NEW");
    players[0].score = 1;
    EXPECT_EQ(f_savegame_save(1), -1);
    std::vector<uint8_t> now;
    ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.001", &now));
    EXPECT_EQ(now, old_bytes);
}

TEST_F(SaveGamesTest, SaveInfoReadsTheFileToItsEnd) {
    ASSERT_EQ(f_savegame_save(0), 0);
    const ToolRun run = RunTool({"save-info", "SAVEGAME.000"});
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* line : {"name: \"SLOT NAME\"\n", "level file: \"Test.w7l\"\n", "player count: 1\n",
                             "game ticks: 4321\n", "players: 1444 bytes", "level state: 164 bytes",
                             "objects: 9 slots, 5 live\n", "object 3: FFF49DB0 KillAnimBehaviour\n",
                             "object 4: FFFFFFFF f_nullsub_2\n", "event map: 192 bytes", "trigger states: 32 bytes"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // A damaged file is named with the reason.
    Bytes bytes(12, 0);
    folder_.Write("BROKEN.SAV", bytes);
    const ToolRun broken = RunTool({"save-info", "BROKEN.SAV"});
    EXPECT_EQ(broken.code, 1);
    EXPECT_EQ(broken.err, "w7tool save-info: BROKEN.SAV: not a save game of this version\n");
}

} // namespace
