// The load/save screen driven by input scripts on the stepped clock over the
// dummy display: typing a name and saving, the name's limits, Esc while
// typing, the position's wrap and memory, the leave item, a foreign file
// listed as an empty slot and a load of a listed slot.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/save_games.h"
#include "frontend/save_menu.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/work_folder.h"

namespace {

struct TextCall {
    std::string call;
    int32_t x, y;
    std::string text;
};
std::vector<TextCall> frame_texts;

void Observe(const char* call, int32_t x, int32_t y, const char* text, int32_t) {
    frame_texts.push_back({call, x, y, text ? text : ""});
}

class SaveMenuTest : public GameDisplayTest {
protected:
    void SetUp() override {
        GameDisplayTest::SetUp();
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        own_pool_ = !memPoolExists();
        if (own_pool_) CreateMemoryPool();
        memcpy(saved_strings_, language_strings, sizeof saved_strings_);
        const std::pair<int, const char*> texts[] = {
            {3, "Load game"}, {4, "Save game"}, {37, "Coop"},       {38, "Battle"},
            {39, "Race"},     {40, "Hunt"},     {133, "Leave"},     {138, "Empty"},
            {140, "Single"},  {141, "%d players, %s"},               {142, "Game saved"},
        };
        for (const auto& t : texts) language_strings[t.first] = t.second;
        kept_font_ = anim_set_first[61];
        anim_set_first[61] = 0;
        session_active = 0;
        save_menu_request = pending_save_load = 0;
        level_exit_code = 0;
        load_save_position = 0;
        game_player_count = 1;
        game_mode = kSinglePlayerMode;
        memset(players, 0, sizeof players);
        level_state = LevelState{};
        text_call_observer = Observe;
        test_mode = 1;
        HostUseSteppedClock(1);
    }
    void TearDown() override {
        HostSetTestScript({});
        test_mode = 0;
        text_call_observer = nullptr;
        memcpy(language_strings, saved_strings_, sizeof saved_strings_);
        anim_set_first[61] = kept_font_;
        save_menu_request = pending_save_load = 0;
        level_exit_code = 0;
        game_player_count = 0;
        level_state = LevelState{};
        memset(players, 0, sizeof players);
        if (own_pool_) DestroyMemoryPool();
        GameDisplayTest::TearDown();
    }

    // Runs the screen with the script; a window close ends it should the script not.
    static void RunScreen(const std::string& script, bool save_form) {
        const std::string text = script + "wait 400\nquit\n";
        std::vector<HostScriptAction> actions;
        uint32_t bad_line = 0;
        std::string bad_text;
        ASSERT_TRUE(HostParseTestScript(text.data(), text.size(), &actions, &bad_line, &bad_text)) << bad_text;
        HostSetTestScript(actions);
        frame_texts.clear();
        save_menu_request = save_form ? 1 : 0;
        SaveLoadMenu();
        HostSetTestScript({});
        quit_requested = 0;
    }

    // A slot file as the game writes it, with a thumbnail of one value.
    static void WriteSlot(int slot, const char* name, const char* title, int mode, uint8_t value) {
        std::vector<uint8_t> preview(kSavePreviewBufferSize, value);
        memset(preview.data() + kThumbnailSize, 0, 32);
        strcpy(reinterpret_cast<char*>(preview.data() + kThumbnailSize), name);
        save_preview_buffer = preview.data();
        strcpy(level_state.current_level_file, "Level1.w7l");
        strcpy(level_info.title, title);
        game_mode = mode;
        game_player_count = mode == kSinglePlayerMode ? 1 : 2;
        ASSERT_EQ(f_savegame_save(slot), 0);
        save_preview_buffer = nullptr;
        game_mode = kSinglePlayerMode;
        game_player_count = 1;
    }

    // The running game's preview: the tag, a thumbnail of one value, an empty header.
    void WritePreview(uint8_t value) const {
        std::vector<uint8_t> thumb(kThumbnailSize, value);
        uLongf n = compressBound(thumb.size());
        std::vector<uint8_t> packed(n);
        ASSERT_EQ(compress(packed.data(), &n, thumb.data(), thumb.size()), Z_OK);
        Bytes file;
        for (uint32_t w : {kSaveVersionTag, uint32_t(n)})
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(w >> (8 * i)));
        file.insert(file.end(), packed.begin(), packed.begin() + n);
        file.resize(file.size() + sizeof(SaveMenuHeader), 0);
        folder_.Write("SAVEGAME.TMP", file);
    }

    static bool Drawn(const std::string& text) {
        for (const TextCall& t : frame_texts)
            if (t.text == text) return true;
        return false;
    }
    // The lines under the thumbnail box (title or missing-thumbnail text) as they changed.
    static std::vector<std::string> TitlesShown() {
        std::vector<std::string> titles;
        for (const TextCall& t : frame_texts)
            if (t.call == "DrawText" && t.x == 160 && t.y == 166 && (titles.empty() || titles.back() != t.text))
                titles.push_back(t.text);
        return titles;
    }
    static std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedWorkFolder folder_{"save_menu"};
    bool own_pool_ = false;
    const char* saved_strings_[kLanguageTextCount];
    uint32_t kept_font_ = 0;
};

TEST_F(SaveMenuTest, TypedNameIsSavedWithThePreviewAndTheMessage) {
    WriteSlot(0, "OLD NAME", "Old title", kSinglePlayerMode, 9);
    WritePreview(4);
    players[0].messages[2].kind = 5;
    // Punctuation is ignored, the name stops at 14 characters, Backspace takes one back.
    // The screen takes one key event a frame: the waits let it catch up with the typing.
    RunScreen("screen SAVE_SCREEN\nkey Enter\nscreen SAVE_TYPING\nkey Backspace\nwait 5\n"
              "text \"Ab,c! 0123456789XYZ\"\nwait 80\nkey Backspace\nwait 5\nkey Enter\n",
              true);
    auto c = std::make_unique<SaveFileContents>();
    std::vector<uint8_t> bytes;
    std::string why;
    ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.000", &bytes));
    ASSERT_TRUE(ParseSaveFile(bytes, false, c.get(), &why)) << why;
    EXPECT_STREQ(c->header.save_name, "Abc 012345678");
    EXPECT_EQ(std::vector<uint8_t>(c->thumbnail, c->thumbnail + kThumbnailSize),
              std::vector<uint8_t>(kThumbnailSize, 4));
    EXPECT_EQ(save_menu_request, 0);
    EXPECT_EQ(pending_save_load, 0);
    EXPECT_EQ(level_exit_code, 0);
    // Player 0's centre message slot, for 280 ticks.
    EXPECT_EQ(players[0].messages[2].age, 280);
    EXPECT_STREQ(level_state.centre_message, "Game saved");
    EXPECT_EQ(save_preview_buffer, nullptr);
    EXPECT_EQ(menu_light_count, 0);
}

// The last text drawn on the row where text was last drawn, after it.
std::string DrawnAfterOnItsRow(const std::string& text) {
    size_t at = frame_texts.size();
    for (size_t i = 0; i < frame_texts.size(); ++i)
        if (frame_texts[i].text == text) at = i;
    if (at == frame_texts.size()) return "(never drawn)";
    std::string last;
    for (size_t i = at + 1; i < frame_texts.size(); ++i)
        if (frame_texts[i].y == frame_texts[at].y && frame_texts[i].x == frame_texts[at].x) last = frame_texts[i].text;
    return last;
}

TEST_F(SaveMenuTest, EscWhileTypingWritesNothingAndShowsTheSlotAsItWas) {
    WriteSlot(1, "SLOT TWO", "Second title", kSinglePlayerMode, 9);
    WritePreview(4);
    const Bytes before = [] {
        std::vector<uint8_t> b;
        ReadSaveFileBytes("SAVEGAME.001", &b);
        return b;
    }();
    load_save_position = 1;
    RunScreen("screen SAVE_SCREEN\nkey Enter\nscreen SAVE_TYPING\ntext \"XY\"\nwait 20\nkey Esc\nwait 5\n"
              "key Up\nkey Up\nkey Up\nkey Esc\n",
              true);
    std::vector<uint8_t> after;
    ASSERT_TRUE(ReadSaveFileBytes("SAVEGAME.001", &after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(save_menu_request, 0);
    EXPECT_EQ(level_exit_code, 0);
    // Up from slot 2 thrice: slot 1, the leave item (wrapped), slot 5.
    EXPECT_EQ(load_save_position, 4);
    // Esc gives the name up: the slot shows its save's name again, and the
    // slot's own thumbnail and title come back (the preview has no title).
    EXPECT_EQ(DrawnAfterOnItsRow("\xA7" "1XY"), "\xA7" "1SLOT TWO");
    EXPECT_EQ(TitlesShown(), (std::vector<std::string>{"Second title", "", "Second title", "Empty"}));
    // An empty slot given up before a letter says it is empty again.
    load_save_position = 2;
    RunScreen("screen SAVE_SCREEN\nkey Enter\nscreen SAVE_TYPING\nwait 20\nkey Esc\nwait 5\nkey Esc\n", true);
    EXPECT_FALSE(std::filesystem::exists("SAVEGAME.002"));
    EXPECT_EQ(DrawnAfterOnItsRow("\xA7" "1"), "\xA7" "1Empty");
}

TEST_F(SaveMenuTest, PositionWrapsAndIsKeptForTheNextOpening) {
    RunScreen("screen LOAD_SCREEN\nkey Up\nkey Down\nkey Down\nkey Down\nkey Esc\n", false);
    EXPECT_EQ(load_save_position, 2);
    RunScreen("screen LOAD_SCREEN\nkey Esc\n", false);
    EXPECT_EQ(load_save_position, 2);
    load_save_position = 5;
    RunScreen("screen LOAD_SCREEN\nkey Down\nkey Esc\n", false);
    EXPECT_EQ(load_save_position, 0);
}

TEST_F(SaveMenuTest, TheLeaveItemTouchesNoFileInEitherForm) {
    WriteSlot(0, "KEPT", "Kept title", kSinglePlayerMode, 9);
    WritePreview(4);
    const std::vector<std::string> files = Files();
    for (bool save_form : {false, true}) {
        load_save_position = 5;
        pending_save_load = save_form ? 0 : 1;
        RunScreen(save_form ? "screen SAVE_SCREEN\nkey Enter\n" : "screen LOAD_SCREEN\nkey Enter\n", save_form);
        EXPECT_EQ(Files(), files) << save_form;
        EXPECT_EQ(pending_save_load, 0);
        EXPECT_EQ(save_menu_request, 0);
        EXPECT_EQ(level_exit_code, 0);
    }
}

TEST_F(SaveMenuTest, AForeignFileIsAnEmptySlotAndAListedSlotLoads) {
    Bytes foreign = {'2', '2', ' ', ' ', 0, 0, 0, 0};
    folder_.Write("SAVEGAME.000", foreign);
    WriteSlot(1, "TWO PLAYERS", "Coop title", kCooperativeMode, 6);
    strcpy(level_state.current_level_file, "Elsewhere.w7l");
    // Enter on the foreign slot does nothing; slot 2 loads its header part.
    RunScreen("screen LOAD_SCREEN\nkey Enter\nwait 2\nkey Down\nwait 2\nkey Enter\n", false);
    EXPECT_TRUE(Drawn("\xA7" "1Empty"));
    EXPECT_TRUE(Drawn("\xA7" "1TWO PLAYERS"));
    EXPECT_TRUE(Drawn("2 players, Coop"));
    EXPECT_EQ(level_exit_code, 6);
    EXPECT_EQ(pending_save_load, 257);
    EXPECT_EQ(game_player_count, 2);
    EXPECT_EQ(game_mode, kCooperativeMode);
    EXPECT_STREQ(level_state.current_level_file, "Level1.w7l");
}

// Opened from a running game, the screen shows the menu palette and puts the
// game's palette and colour tables back when it is left.
TEST_F(SaveMenuTest, InAGameThePaletteAndTablesComeBack) {
    Bytes library;
    std::string error;
    ASSERT_TRUE(BuildDataLibrary({{"Menu.Palette", Bytes(1024, 0x40)},
                                  {"Menu.ColorLUT", Bytes(32768, 0x41)},
                                  {"Menu.Texture.16x16", Bytes(256, 2)},
                                  {"Menu.Texture.32x32", Bytes(1024, 3)},
                                  {"Menu.Texture.128x128", Bytes(16384, 4)}},
                                 {}, &library, &error))
        << error;
    folder_.Write(kDataLibraryName, library);
    auto anims = std::make_unique<AnimLibrarySource>();
    Bytes anim_file;
    ASSERT_TRUE(BuildAnimationLibrary(*anims, &anim_file, &error)) << error;
    folder_.Write(kAnimLibraryName, anim_file);
    const uint32_t expected_size = anim_library_expected_size, expected_crc = anim_library_expected_crc;
    CloseAnimationLibrary();
    AcceptAnimationLibrary(anim_file.data(), anim_file.size());

    for (int i = 0; i < 256; ++i) game_palette[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
    // Colour matching keeps entry 0 black and entries 15 and 255 white.
    game_palette[0] = {0, 0, 0, 0};
    game_palette[15] = game_palette[255] = {255, 255, 255, 0};
    blend_table[17][200] = 0x33;
    brightness_table[100][7] = 0x44;
    shade_table[9][250] = 0x55;
    auto blend = std::make_unique<uint8_t[]>(sizeof blend_table);
    memcpy(blend.get(), blend_table, sizeof blend_table);
    std::vector<uint8_t> brightness(&brightness_table[0][0], &brightness_table[0][0] + 128 * 256);
    std::vector<uint8_t> shade(&shade_table[0][0], &shade_table[0][0] + sizeof shade_table);
    PaletteEntry palette[256];
    memcpy(palette, game_palette, sizeof palette);
    const uint32_t anims_before = anims_in_use, frames_before = frames_in_use;
    session_active = 1;
    camera_reset_count = 0;
    bool menu_palette_seen = false;
    static bool* seen = &menu_palette_seen;
    text_call_observer = [](const char*, int32_t, int32_t, const char*, int32_t) {
        if (game_palette[10].red == 0x40) *seen = true;
    };
    RunScreen("screen SAVE_SCREEN\nwait 2\nkey Esc\n", true);
    session_active = 0;
    EXPECT_TRUE(menu_palette_seen);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(game_palette[i].red == palette[i].red && game_palette[i].green == palette[i].green &&
                    game_palette[i].blue == palette[i].blue)
            << "entry " << i;
    EXPECT_EQ(memcmp(blend_table, blend.get(), sizeof blend_table), 0);
    EXPECT_EQ(memcmp(brightness_table, brightness.data(), brightness.size()), 0);
    EXPECT_EQ(memcmp(shade_table, shade.data(), shade.size()), 0);
    EXPECT_EQ(camera_reset_count, 4);
    EXPECT_EQ(anims_in_use, anims_before);
    EXPECT_EQ(frames_in_use, frames_before);
    EXPECT_EQ(anim_set_first[61], 0u);
    CloseAnimationLibrary();
    CloseDataLibrary();
    anim_library_expected_size = expected_size;
    anim_library_expected_crc = expected_crc;
}

} // namespace
