// Shared set-up of the view drawing tests: the sprite-list fixture's frames
// and pool, the animation sets the HUD and the screens draw from (one small
// solid frame per animation, colour by set), text calls recorded, and the
// game globals the views read put back afterwards.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/views.h"
#include "resources/anim_sets.h"
#include "tests/render/sprite_list_fixture.h"

struct TextCall {
    std::string call;
    int32_t x, y;
    std::string text;
    int32_t font; // offset in the FONT set
};
inline std::vector<TextCall> text_calls;

inline void RecordText(const char* call, int32_t x, int32_t y, const char* text, int32_t font) {
    text_calls.push_back({call, x, y, text ? text : "", font - static_cast<int32_t>(anim_set_first[anim_set::FONT])});
}

class ViewsFixture : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        saved_state_ = level_state;
        saved_mode_ = game_mode;
        saved_ticks_ = game_ticks;
        saved_anims_ = anims_in_use;
        saved_observer_ = text_call_observer;
        saved_width_ = viewport_width;
        saved_height_ = viewport_height;
        saved_inset_ = view_inset;
        saved_locals_ = local_player_count;
        saved_frames_ = frames_drawn;
        saved_clock_ = timer_ticks_prev;
        saved_game_players_ = game_player_count;
        level_state = {};
        game_mode = kSinglePlayerMode;
        game_ticks = 0;
        frames_drawn = 0;
        timer_ticks_prev = 1000;
        local_player_count = 1;
        view_inset = 0;
        text_calls.clear();
        text_call_observer = RecordText;
        // Sets in a fixed order, each animation one solid 8 x 8 frame.
        int32_t anim = 1, frame = 1;
        const struct {
            int set, count;
        } sets[] = {{anim_set::FONT, 4},  {anim_set::PICKUPS, 90}, {anim_set::FACES, 5},
                    {anim_set::AMMO, 70}, {anim_set::FLAG, 9},     {anim_set::BOSS, 1}};
        anim_frames_.clear();
        for (const auto& s : sets) {
            anim_set_first[s.set] = static_cast<uint32_t>(anim);
            for (int k = 0; k < s.count; ++k, ++anim, ++frame) {
                const uint8_t colour = static_cast<uint8_t>(20 + s.set);
                AddFrame(frame, 8, 8, 0, 0, [colour](int, int) { return colour; });
                anim_frames_.push_back(static_cast<uint16_t>(frame));
            }
        }
        // The boss bar's fill follows the bar: 140 px of colour 200.
        boss_fill_frame_ = frame;
        AddFrame(frame, 140, 4, 0, 0, [](int, int) { return 200; });
        ++frame;
        for (int32_t a = 1; a < anim; ++a) {
            anim_records[a].frame_count = 1;
            anim_records[a].frames = &anim_frames_[static_cast<size_t>(a - 1)];
        }
        anims_in_use = static_cast<uint32_t>(anim);
    }
    void TearDown() override {
        text_call_observer = saved_observer_;
        level_state = saved_state_;
        game_mode = saved_mode_;
        game_ticks = saved_ticks_;
        anims_in_use = saved_anims_;
        viewport_width = saved_width_;
        viewport_height = saved_height_;
        view_inset = saved_inset_;
        local_player_count = saved_locals_;
        frames_drawn = saved_frames_;
        timer_ticks_prev = saved_clock_;
        game_player_count = saved_game_players_;
        SpriteListFixture::TearDown();
    }

    // The text calls whose text is the one given.
    static std::vector<TextCall> Calls(const std::string& text) {
        std::vector<TextCall> found;
        for (const TextCall& c : text_calls)
            if (c.text == text) found.push_back(c);
        return found;
    }
    static int32_t Frame(int set, int32_t offset) { return SetAnimFrame(set, offset, 0); }

    std::vector<uint16_t> anim_frames_;
    int32_t boss_fill_frame_ = 0;
    LevelState saved_state_;
    int32_t saved_mode_, saved_ticks_, saved_width_, saved_height_, saved_inset_, saved_locals_, saved_frames_;
    int32_t saved_game_players_;
    uint32_t saved_anims_, saved_clock_;
    TextCallObserver saved_observer_;
};
