/*
 * Checks where text routines put their glyphs, which blitter and parameter each glyph gets, and
 * where the next one would start. The fixture builds a font whose glyph widths depend on the
 * character code, so that a wrong advance shows up as a wrong position. One test compares drawn
 * pixels with a reference picture; most others call RecordBlitters first, draw, and translate the
 * recorded image pointers back to characters. Recorded calls pile up in blit_calls, so it must be
 * cleared between two drawings in the same test. The HUD routines are checked against DrawWaveText
 * with written-out arguments, and world text against the sprite list.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/effect_drawing.h"
#include "game/game_state.h"
#include "tests/render/sprite_list_fixture.h"
#include "tests/support/sprite_reference.h"

namespace {

constexpr int kFont = 5;
// The glyph of code ch is frame kFirstFrame + ch - 32, so 'P' (80) is frame 148.
constexpr int kFirstFrame = 100;

// Glyph of code ch: 3 + ch % 4 wide, 8 high, filled with colour ch; codes 33..124.
int GlyphWidth(int ch) { return 3 + ch % 4; }

struct Glyph {
    char ch;
    int32_t slot, x, y, param;
    bool operator==(const Glyph&) const = default;
};
// Lets a failed comparison of glyph lists print readable entries.
std::ostream& operator<<(std::ostream& o, const Glyph& g) {
    return o << "'" << g.ch << "' slot " << g.slot << " at " << g.x << "," << g.y << " param " << g.param;
}

// Owns an installed 320x200 frame and the test font. The base fixture is set up first and torn
// down last, and the frame is released in between so the render target is put back before the base
// cleans up.
class Text : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        frame_ = std::make_unique<TestFrame>(320, 200, 8);
        frame_->Install();
        for (int ch = 33; ch <= 124; ++ch) {
            const uint8_t* image =
                AddFrame(kFirstFrame + ch - 32, GlyphWidth(ch), 8, 0, 0, [ch](int, int) { return ch; });
            // Blit calls carry an image pointer and no character, so this map is the way back from
            // a recorded call to its letter.
            code_of_[image] = static_cast<char>(ch);
        }
        // Entry k stands for code k + 32; entry 0 stays 0, which leaves the space without a frame
        // of its own.
        for (int k = 1; k < 93; ++k) frames_[k] = static_cast<uint16_t>(kFirstFrame + k);
        anim_records[kFont] = AnimRecord{93, 0, frames_};
    }
    void TearDown() override {
        frame_.reset();
        SpriteListFixture::TearDown();
    }
    // The lookup uses at(), which throws for an image outside the font, so a stray blit fails the
    // test instead of passing as some letter.
    std::vector<Glyph> Recorded() const {
        std::vector<Glyph> out;
        for (const BlitCall& c : blit_calls) out.push_back({code_of_.at(c.image), c.slot, c.x, c.y, c.param});
        return out;
    }
    std::unique_ptr<TestFrame> frame_;
    std::map<const uint8_t*, char> code_of_;
    uint16_t frames_[93] = {};
};

TEST_F(Text, PellCentredInA320x200Frame) {
    frame_->Fill(0);
    DrawText(kTextCentred, 100, "PELL", kFont);
    // Advances 4, 5, 4, 4: 17 wide with the spacing, so the left edge is 160 - 8.
    TestFrame expected(320, 200, 8);
    expected.Fill(0);
    // Each edge is the one before plus the glyph's advance: 152 + 4 = 156, + 5 = 161, + 4 = 165.
    // The glyph top is 90 for a text y of 100, ten pixels higher.
    const int xs[] = {152, 156, 161, 165};
    for (int i = 0; i < 4; ++i)
        ReferenceDrawSprite(&expected, frame_table[kFirstFrame + "PELL"[i] - 32].image, kBlitPlain, false, xs[i], 90,
                            0);
    EXPECT_TRUE(FramesEqual(*frame_, expected, "text_pell"));
}

TEST_F(Text, AlignmentAndControlBytes) {
    const int32_t P = kBlitPlain, O = kBlitColourOffset;
    // Some literals are split after a hex escape because the escape swallows every hex digit that
    // follows; unsplit, the '5' and 'E' would become part of it.
    struct Case {
        const char* text;
        int32_t x;
        std::vector<Glyph> glyphs;
        // The returned x lies after the last glyph's advance, spacing included: PELL from 10 ends
        // at 10 + 17 = 27.
        int32_t end;
    } cases[] = {
        {"PELL", 10, {{'P', P, 10, 0, 0}, {'E', P, 14, 0, 0}, {'L', P, 19, 0, 0}, {'L', P, 23, 0, 0}}, 27},
        {"PELL", kTextRightAligned, {{'P', P, 303, 0, 0}, {'E', P, 307, 0, 0}, {'L', P, 312, 0, 0}, {'L', P, 316, 0, 0}}, 320},
        {"PELL", kTextCentred + 20, {{'P', P, 172, 0, 0}, {'E', P, 176, 0, 0}, {'L', P, 181, 0, 0}, {'L', P, 185, 0, 0}}, 189},
        // A leading '#' counts in the centring width (7) but is not drawn.
        {"#PELL", kTextCentred, {{'P', P, 148, 0, 0}, {'E', P, 152, 0, 0}, {'L', P, 157, 0, 0}, {'L', P, 161, 0, 0}}, 165},
        {"P#E", 10, {{'P', P, 10, 0, 0}, {'#', P, 14, 0, 0}, {'E', P, 21, 0, 0}}, 26},
        // 167 '5': spacing -5, six pixels tighter per letter.
        {"P\xA7" "5ELL", 10, {{'P', P, 10, 0, 0}, {'E', P, 14, 0, 0}, {'L', P, 13, 0, 0}, {'L', P, 11, 0, 0}}, 9},
        {"P\xA7" "0E", 10, {{'P', P, 10, 0, 0}, {'E', P, 14, 0, 0}}, 18},
        // Spaces, codes without a glyph and control codes advance spacing + 7.
        {"P E", 10, {{'P', P, 10, 0, 0}, {'E', P, 22, 0, 0}}, 27},
        {"P\x7D\x01" "E", 10, {{'P', P, 10, 0, 0}, {'E', P, 30, 0, 0}}, 35},
        {"P|E|L", 10, {{'P', P, 10, 0, 0}, {'E', O, 14, 0, -48}, {'L', O, 19, 0, -40}}, 23},
        {"|||", 10, {}, 10},
        {"", kTextCentred, {}, 160},
    };
    for (const Case& c : cases) {
        RecordBlitters();
        blit_calls.clear();
        EXPECT_EQ(DrawText(c.x, 10, c.text, kFont), c.end) << c.text;
        EXPECT_EQ(Recorded(), c.glyphs) << c.text;
    }
}

// The cycle has eight steps, so the ninth bar is back at -48. It has no -8, and its zero step uses
// the plain blitter rather than an offset of 0.
TEST_F(Text, BarCycleRunsThroughItsOffsets) {
    RecordBlitters();
    std::string text;
    for (int i = 0; i < 10; ++i) text += "|A";
    DrawText(0, 10, text.c_str(), kFont);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const BlitCall& c : blit_calls) got.push_back({c.slot, c.param});
    const int32_t O = kBlitColourOffset;
    const std::vector<std::pair<int32_t, int32_t>> want = {{O, -48}, {O, -40}, {O, -32}, {O, -24}, {O, -16},
                                                           {kBlitPlain, 0}, {O, 8}, {O, 16}, {O, -48}, {O, -40}};
    EXPECT_EQ(got, want);
}

TEST_F(Text, OtherRoutinesLayOutAsTheirRulesSay) {
    RecordBlitters();
    // The x is the right edge: 'E' takes 5 and lands at 95, the space takes 8, and 'P' takes 4 and
    // lands at 83.
    DrawTextRightToLeft(100, 20, "P E", kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'E', kBlitPlain, 95, 10, 0}, {'P', kBlitPlain, 83, 10, 0}}));

    blit_calls.clear();
    // The leading '#' is neither drawn nor given room, while '|' is an ordinary glyph here and
    // lands at 10 + 4 = 14.
    DrawTextColourMapped(10, 20, "#P|", kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'P', kBlitColourMapped, 10, 10, 41}, {'|', kBlitColourMapped, 14, 10, 41}}));

    blit_calls.clear();
    // This routine draws '#' like a letter and counts it: 7 + 4 = 11, so the text starts at 320 -
    // 11 = 309.
    DrawTextColourOffset(kTextRightAligned, 20, "#P", -16, kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'#', kBlitColourOffset, 309, 10, -16}, {'P', kBlitColourOffset, 316, 10, -16}}));

    // Bobbing: no spacing; 'P' (80) moves the phase on by 384.
    blit_calls.clear();
    // The first glyph's 14 is 10 plus sine_table[256] / 16384 = 4. 'E' starts at 10 + 3 = 13 and
    // uses phase 256 + 384 = 640.
    DrawBobbingText(10, 20, 256, 16384, "PE", kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'P', kBlitPlain, 10, 14, 0},
                                              {'E', kBlitPlain, 13, 10 + sine_table[640] / 16384, 0}}));
}

TEST_F(Text, WaveTextLinesColoursAndPhase) {
    RecordBlitters();
    // A divisor this large holds the wave still; '@' goes back to the first line's left edge.
    DrawWaveText(kTextCentred, 50, 0, 1 << 30, "PE@L", kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'P', kBlitPlain, 156, 40, 0}, {'E', kBlitPlain, 160, 40, 0},
                                              {'L', kBlitPlain, 156, 60, 0}}));
    blit_calls.clear();
    DrawWaveText(kTextRightAligned, 50, 0, 1 << 30, "PE", kFont);
    // The text is 9 wide, and right-aligned wave text stays eight more pixels clear of the edge at
    // 320.
    EXPECT_EQ(blit_calls.at(0).x, 320 - 9 - 8);

    // 'P' (80) moves wx by 768 and wy by 384 before 'E'.
    blit_calls.clear();
    // At time 0 the x wave starts at 256 and the y wave at 0. After 'P' the x phase is 256 + 768 =
    // 1024, which wraps to 0, and the y phase is 384.
    DrawWaveText(10, 50, 0, 16384, "PE", kFont);
    EXPECT_EQ(Recorded(), (std::vector<Glyph>{{'P', kBlitPlain, 10 + sine_table[256] / 16384, 40, 0},
                                              {'E', kBlitPlain, 14 + sine_table[0] / 16384, 40 + sine_table[384] / 16384, 0}}));

    // '#' starts colour cycling; game frames step 8, 16, -48, ...; menu frames 16, 32, ...
    blit_calls.clear();
    DrawWaveText(10, 50, 0, 1 << 30, "#AAA", kFont);
    ASSERT_EQ(blit_calls.size(), 3u);
    EXPECT_EQ(blit_calls[0].slot, kBlitColourOffset);
    EXPECT_EQ((std::vector<int32_t>{blit_calls[0].param, blit_calls[1].param, blit_calls[2].param}),
              (std::vector<int32_t>{8, 16, -48}));
    blit_calls.clear();
    // This flag is global, so it is cleared right after the drawing to keep later tests on the
    // game's colour cycle.
    menu_frame_active = 1;
    DrawWaveText(10, 50, 0, 1 << 30, "A#AAAAAAAA", kFont);
    menu_frame_active = 0;
    std::vector<int32_t> params;
    // Index 0 is the 'A' before the '#', which has no cycling colour yet.
    for (size_t i = 1; i < blit_calls.size(); ++i) params.push_back(blit_calls[i].param);
    EXPECT_EQ(params, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 0, 16}));
}

// The HUD formulas give the same glyphs as DrawWaveText with the written arguments.
TEST_F(Text, HudMessagesFlyAsWritten) {
    anim_set_first[45] = kFont - 1; // the small font is the set's second animation
    RecordBlitters();
    memcpy(level_state.centre_message, "PELL", 5);
    // Clears, draws and returns a copy of the calls, so two drawings can be compared although both
    // record into blit_calls.
    auto glyphs = [&](auto draw) {
        blit_calls.clear();
        draw();
        return Recorded();
    };
    struct Centre {
        // The figures fit a shift of d * d / 20 and a divisor of 16384 - 220 * d, d being the
        // ticks away from the still stretch. For t = 1, d is 69: 4761 / 20 = 238 and 16384 - 15180
        // = 1204.
        int32_t t, x, divisor;
    } centre[] = {{1, 0x8000 - 238, 1204}, {70, 0x8000, 16384}, {140, 0x8000, 16384}, {250, 0x8000 + 80, 7584}};
    // Released before the narrow frame is installed, so that one does not save a target that
    // belongs to this frame. TearDown's later reset finds nothing left to release.
    frame_.reset();
    TestFrame narrow(300, 200, 8); // narrower than 320: the small font
    narrow.Install();
    for (const Centre& c : centre) {
        auto want = glyphs([&] { DrawWaveText(c.x, 100, (280 - c.t) * 16, c.divisor, "PELL", kFont); });
        // Two empty lists would compare equal, so the reference drawing must have produced glyphs.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(glyphs([&] { DrawHudCentreMessage(c.t); }), want) << c.t;
    }
    // The message shows for t from 1 to 280; the values just outside draw nothing.
    EXPECT_TRUE(glyphs([] { DrawHudCentreMessage(0); }).empty());
    EXPECT_TRUE(glyphs([] { DrawHudCentreMessage(281); }).empty());
    // A leading space turns off the flight: the rest is drawn as still, centred text at y 180.
    memcpy(level_state.centre_message, " PELL", 6);
    EXPECT_EQ(glyphs([] { DrawHudCentreMessage(140); }), glyphs([] { DrawText(0x8000, 180, "PELL", kFont); }));

    strcpy(level_texts[3], "LEVEL");
    struct Level {
        // The same curve with a base of 32768: at t = -420, d is 70, so the shift is 4900 / 20 =
        // 245 and the divisor 32768 - 15400 = 17368.
        int32_t t, x, divisor;
    } level[] = {{-420, 0x8000 + 245, 17368}, {-351, 0x8000, 32548}, {-350, 0x8000, 32768},
                 {-71, 0x8000, 32768},        {-70, 0x8000, 32768},  {-1, 0x8000 - 238, 17588}};
    for (const Level& c : level) {
        auto want = glyphs([&] { DrawWaveText(c.x, 10, (c.t + 420) * 16, c.divisor, "LEVEL", kFont); });
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(glyphs([&] { DrawHudLevelText(c.t, 3); }), want) << c.t;
    }
    EXPECT_TRUE(glyphs([] { DrawHudLevelText(-421, 3); }).empty());
    EXPECT_TRUE(glyphs([] { DrawHudLevelText(0, 3); }).empty());
    // The texts are global and would otherwise stay for later tests.
    level_texts[3][0] = 0;
    memset(level_state.centre_message, 0, sizeof level_state.centre_message);
}

TEST_F(Text, WorldTextQueuesGlyphsForEveryView) {
    AddView(0);
    // Width 5 + 6 = 11: centred half a pixel left of 94.5.
    QueueWorldText(-100 * 65536, 30 * 65536, "#P|E", kFont);
    // The '#' and '|' queue no sprite of their own. The spacing is 2 here, so 'P' advances 5, from
    // 94 to 99.
    ASSERT_EQ(sprite_count, 2);
    EXPECT_EQ(sprite_list[0].x, 94);
    EXPECT_EQ(sprite_list[0].frame, kFirstFrame + 'P' - 32);
    EXPECT_EQ(sprite_list[0].command & 31, kSpritePlain);
    EXPECT_EQ(sprite_list[0].layer & 7, 0);
    EXPECT_EQ(sprite_list[1].x, 99);
    EXPECT_EQ(sprite_list[1].command & 31, kSpriteColourOffset);
    // The bar's first offset, -48, kept as an unsigned byte: 256 - 48 = 208.
    EXPECT_EQ(sprite_list[1].parameter, 208);
}

} // namespace
