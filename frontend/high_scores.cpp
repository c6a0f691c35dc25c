// The table of the twenty best single-player scores: the file, the insertion
// after a game and the name entry, and the table screen, which shows the list
// printed on a plane receding towards the top of the screen.
#include "frontend/high_scores.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Keeps the score table in pool 7 while a screen is open, and draws it as a scrolling textured
// plane. ShowHighScores and EnterHighScore both call LoadHighScores first and FreeHighScores last;
// between them the scroll routines change score_scroll and call DrawHighScoreFrame. Each frame
// renders the entries that came into view into a ring of packed bands, then DrawListLines maps
// every screen line to one row of that ring. A band is redrawn only when its slot holds another
// entry, so code that changes a name must call RenderHighScoreBand itself.
HighScoreRecord* high_scores = nullptr;
// Position of the list: 1024 units move it by 32 texture rows, the height of one band. Larger
// values bring later entries to the bottom of the screen.
int32_t score_scroll = 0;
uint8_t* high_score_texture = nullptr;
// The entry each ring slot holds now, indexed by the entry number modulo the band count; it
// decides whether a band can be reused.
int32_t high_score_band_entry[kBandCount];
// Index of the entry whose name is being typed, -1 when there is none; only that band can show the
// cursor.
int32_t high_score_typed_entry = -1;
bool high_score_cursor_shown = false;
// Indexed by fraction in sixteenths, then the right neighbour's texel, then the pixel's own texel.
uint8_t (*high_score_mix)[16][16] = nullptr;

const char* const kDefaultHighScoreNames[kHighScoreCount] = {
    "Pell",   "Rusk",    "Bramble", "Thistle", "Moss",  "Juniper", "Pebble", "Sorrel", "Clover", "Fennel",
    "Hazel",  "Nettle",  "Quill",   "Rowan",   "Sedge", "Tansy",   "Umber",  "Vetch",  "Wren",   "Yarrow",
};

namespace {

// Holds the list's buffers and also the menu font and palette copy a screen loads for itself, so
// freeing it drops them all together.
constexpr int kPoolHighScores = 7;
constexpr uint32_t kBandBytes = kBandWidth * kBandHeight;
// Scroll position of the last entry. Positions count entries from 1, so the best score rests at
// kScrollPerEntry, not at 0.
constexpr int32_t kLastScroll = kHighScoreCount * kScrollPerEntry;
// More ticks than this in one batch are dropped, as the game loop drops them.
constexpr uint32_t kMaxTicksPerBatch = 35;
constexpr const char* kHighScoreTempName = "HiScores.tmp";

// Flag in a key event that marks a release; name entry turns such events into 0.
constexpr uint16_t kKeyRelease = 0x8000;
constexpr uint16_t kKeyBackspace = 8, kKeyEnter = 13, kKeyEsc = 27, kKeySpace = 32;
constexpr uint16_t kKeyPadEnter = 13 + 0x100;
constexpr uint16_t kKeyPageUp = 0x121, kKeyPageDown = 0x122, kKeyUp = 0x126, kKeyDown = 0x128;

constexpr uint32_t kTextNewEntry = 154;
constexpr uint32_t kTextTypeName = 155;
// The typed name's "_" shows while this bit of the millisecond clock is set.
constexpr uint32_t kCursorBlinkBit = 256;

// The band being drawn into; pool 7 while a screen runs.
uint8_t* band_scratch = nullptr;

// The fallback keeps the height non-zero for the divisions that set the scroll speeds.
int32_t ScreenHeight() { return render_target.hSrc > 0 ? render_target.hSrc : 480; }

uint32_t FontAnimation(int32_t n) {
    const uint32_t first = anim_set_first[anim_set::MENUFONT];
    // 0 means the font set is not loaded; text drawing is skipped in that case.
    return first ? first + static_cast<uint32_t>(n) : 0;
}

// Palette index of a font pixel drawn into a band as a texel value: the menu
// font's body colours keep their place in the list's ramp (33..46), every
// other colour (the rim) takes the darkest value.
uint8_t TexelOfFontPixel(uint8_t p) {
    // With the ramp at 33 to 46, font pixel 40 becomes texel 7. Texels must stay within 0 to 13,
    // because 15 marks transparency.
    if (p >= kListColourBase && p <= kListColourBase + kLastOpaqueTexel) return static_cast<uint8_t>(p - kListColourBase);
    return kLastOpaqueTexel;
}

// The screen and the set of a screen that loads the menu font for itself,
// kept on entry and put back at the end, which drops what it loaded.
struct KeptCounters {
    uint32_t anims = anims_in_use;
    uint32_t frames = frames_in_use;
    uint32_t font = anim_set_first[anim_set::MENUFONT];
    void Restore() const {
        anims_in_use = anims;
        frames_in_use = frames;
        anim_set_first[anim_set::MENUFONT] = font;
    }
};

bool QuitOrEsc(uint16_t key) { return key == kKeyEsc || quit_requested; }

// Runs the scroll ticks that passed since *last, pumping between them.
template <class Step>
void RunTicks(uint32_t* last, Step step) {
    const uint32_t now = f_get_timer_ticks();
    // The unsigned difference stays right when the tick counter wraps. After a long stall only the
    // newest 35 ticks run, so the list does not leap.
    if (now - *last > kMaxTicksPerBatch) *last = now - kMaxTicksPerBatch;
    for (; *last != now; ++*last) {
        step();
        f_msg_cb_handler1();
    }
}

} // namespace

// --- The table and the file ---------------------------------------------------------------------

void FillDefaultHighScores(HighScoreRecord table[kHighScoreCount]) {
    for (int32_t k = 0; k < kHighScoreCount; ++k) {
        memset(table[k].name, 0, sizeof table[k].name);
        strncpy(table[k].name, kDefaultHighScoreNames[k], sizeof table[k].name - 1);
        table[k].score = static_cast<uint32_t>(20000 - 1000 * k);
    }
}

// Returns false with the table untouched when the data is short or has another tag, so the
// caller's defaults stay in force.
bool ReadHighScoreBytes(const uint8_t* data, size_t size, HighScoreRecord table[kHighScoreCount]) {
    if (!data || size < kHighScoreFileSize) return false;
    uint32_t tag;
    memcpy(&tag, data, 4);
    if (tag != kHighScoreTag) return false;
    memcpy(table, data + 4, kHighScoreCount * sizeof(HighScoreRecord));
    // The file's names may lack an end mark; the last byte is forced to zero before they are used
    // as strings.
    for (int32_t k = 0; k < kHighScoreCount; ++k) table[k].name[sizeof table[k].name - 1] = 0;
    return true;
}

void WriteHighScoreBytes(const HighScoreRecord table[kHighScoreCount], uint8_t out[kHighScoreFileSize]) {
    memcpy(out, &kHighScoreTag, 4);
    memcpy(out + 4, table, kHighScoreCount * sizeof(HighScoreRecord));
}

// Finds the first entry not above the score, so a tie ranks the newer score higher: 15000 against
// the built-in table gives place 5, ahead of the old 15000. A score below the whole table gives
// -1.
int32_t HighScorePlace(const HighScoreRecord table[kHighScoreCount], uint32_t score) {
    for (int32_t i = 0; i < kHighScoreCount; ++i)
        if (table[i].score <= score) return i;
    return -1;
}

void InsertHighScore(HighScoreRecord table[kHighScoreCount], int32_t place, uint32_t score) {
    if (place < 0 || place >= kHighScoreCount) return;
    // Moves the later entries down one and drops the last. The ranges overlap, hence memmove; for
    // place 19 the count is zero and the last entry is simply overwritten.
    memmove(&table[place + 1], &table[place], size_t(kHighScoreCount - 1 - place) * sizeof(HighScoreRecord));
    memset(table[place].name, 0, sizeof table[place].name);
    table[place].score = score;
}

// Applies one key event and one typed character to the name, and tells the caller whether to
// redraw the band, stop, or do nothing. Esc ends the entry just as Enter does and keeps the text
// typed so far.
int32_t EditHighScoreName(char name[12], uint16_t key, uint8_t typed) {
    if (key == kKeyEnter || key == kKeyPadEnter || key == kKeyEsc) return kNameEntryEnded;
    const size_t length = strnlen(name, 11);
    if (key == kKeyBackspace) {
        if (length == 0) return 0;
        name[length - 1] = 0;
        return kNameChanged;
    }
    // A name starts with a letter, a digit or a dot: a space pressed as the
    // table opened (the fire key, still pressed from the game) is no part of it.
    const bool allowed = (typed >= 'A' && typed <= 'Z') || (typed >= 'a' && typed <= 'z') ||
                         (typed >= '0' && typed <= '9') || (typed == ' ' && length > 0) || typed == '.';
    if (!allowed || length >= size_t(kHighScoreNameLimit)) return 0;
    name[length] = static_cast<char>(typed);
    name[length + 1] = 0;
    return kNameChanged;
}

// Writes a temporary file in full and only then puts it in place of the table, so a failed write
// leaves the previous table as it was.
bool SaveHighScores(const HighScoreRecord table[kHighScoreCount]) {
    uint8_t bytes[kHighScoreFileSize];
    WriteHighScoreBytes(table, bytes);
    const std::string temporary = FilePathOf(kHighScoreFiles, kHighScoreTempName, true);
    const std::string table_file = FilePathOf(kHighScoreFiles, kHighScoreFileName);
    FileObject* file = f_fobj_create_1(temporary.c_str());
    if (!file) {
        f_log_msg("HISCORE: cannot create %s; the table is not saved", temporary.c_str());
        return false;
    }
    fileSoftErrorsOn(file);
    bool ok = fileWrite(file, bytes, sizeof bytes);
    f_fobj_flush(file);
    // The call stands to the left of ok so that it runs even after a failed write; the same holds
    // for closing the file below, which must happen before the replacement.
    ok = fileSoftErrorsOff(file) == 0 && ok;
    ok = f_fobj_destroy(file) && ok;
    if (ok && fileReplace(temporary.c_str(), table_file.c_str())) return true;
    f_log_msg("HISCORE: cannot write %s; the table is not saved", table_file.c_str());
    return false;
}

void LoadHighScores() {
    high_scores = static_cast<HighScoreRecord*>(memPoolAlloc(kPoolHighScores, sizeof(HighScoreRecord) * kHighScoreCount));
    high_score_texture = static_cast<uint8_t*>(memPoolAlloc(kPoolHighScores, kListTextureSize));
    band_scratch = static_cast<uint8_t*>(memPoolAlloc(kPoolHighScores, kBandBytes));
    high_score_mix = static_cast<uint8_t(*)[16][16]>(memPoolAlloc(kPoolHighScores, 16 * 16 * 16));
    if (!high_scores || !high_score_texture || !band_scratch || !high_score_mix) {
        // The screens then show nothing and write nothing.
        f_log_msg("HISCORE: no memory for the high-score table");
        high_scores = nullptr;
        high_score_texture = band_scratch = nullptr;
        high_score_mix = nullptr;
        return;
    }
    // The defaults go in first; a missing, unreadable or foreign file then needs no further
    // handling.
    FillDefaultHighScores(high_scores);

    const std::string table_file = FilePathOf(kHighScoreFiles, kHighScoreFileName);
    if (FileObject* file = f_fobj_create(table_file.c_str())) {
        FileObjectCloser closer{file};
        fileSoftErrorsOn(file);
        // Zeroed so that the tag can be examined even when the file holds fewer than four bytes.
        uint8_t bytes[kHighScoreFileSize] = {};
        const uint32_t size = std::min(f_fobj_get_size(file), kHighScoreFileSize);
        uint32_t tag = 0;
        const bool read = fileRead(file, bytes, size);
        memcpy(&tag, bytes, 4);
        if (read && !ReadHighScoreBytes(bytes, size, high_scores) && size >= 4 && tag == kHighScoreTag)
            f_log_msg("HISCORE: %s is shorter than %u bytes; the built-in table is used", table_file.c_str(),
                      kHighScoreFileSize);
    }

    BuildBrightnessTable();
    // Precomputes the blend from texel i towards j. With f = 4, i = 2 and j = 10 the result is 2 +
    // 4 * 8 / 16 = 4.
    for (int32_t f = 0; f < 16; ++f)
        for (int32_t j = 0; j < 16; ++j)
            for (int32_t i = 0; i < 16; ++i) high_score_mix[f][j][i] = static_cast<uint8_t>(i + f * (j - i) / 16);
    // 0xFF puts 15 in both halves of each byte, making the whole ring transparent.
    memset(high_score_texture, 0xFF, kListTextureSize);
    // No visible entry has the number -1000, so every slot counts as stale and is rendered when
    // first needed.
    std::fill(std::begin(high_score_band_entry), std::end(high_score_band_entry), -1000);
    score_scroll = kLastScroll;
}

// Releases the whole pool, including what the screen loaded before LoadHighScores; anything still
// wanted from it must be copied out first.
void FreeHighScores() {
    memPoolFree(kPoolHighScores);
    high_scores = nullptr;
    high_score_texture = nullptr;
    band_scratch = nullptr;
    high_score_mix = nullptr;
}

// --- The list texture ---------------------------------------------------------------------------

void PackHighScoreBand(const uint8_t* band, uint8_t* packed) {
    for (int32_t y = 0; y < kBandHeight; ++y) {
        const uint8_t* row = band + y * kBandWidth;
        uint8_t* out = packed + y * kBandWidth;
        for (int32_t x = 0; x < kBandWidth; ++x) {
            const uint8_t next = x + 1 < kBandWidth ? row[x + 1] : 15;
            out[x] = static_cast<uint8_t>((row[x] & 15) | (next & 15) << 4);
        }
    }
}

// Draws entry k into its ring slot. Numbers outside the table, negative ones included, give an
// empty band, which is what shows before the first and after the last entry.
void RenderHighScoreBand(int32_t k) {
    if (!high_score_texture || !band_scratch) return;
    memset(band_scratch, 0, kBandBytes);
    if (high_scores && k >= 0 && k < kHighScoreCount && anim_set_first[anim_set::MENUFONT]) {
        // The letters go through the 8-bit blitters into the band, whatever the screen's depth.
        const RenderTarget kept_target = render_target;
        const int32_t kept_depth = bits_per_pixel, kept_shift = pixel_shift;
        // Redirects the shared drawing state to the scratch band. Target, depth, pixel shift and
        // blitters have to be put back together below, or later drawing would go to the wrong
        // place or use the wrong pixel size.
        render_target.pixels = band_scratch;
        render_target.pitch = kBandWidth;
        render_target.wSrc = kBandWidth;
        render_target.hSrc = kBandHeight;
        bits_per_pixel = 8;
        pixel_shift = 0;
        SelectSpriteBlitters(8);
        const int32_t font = static_cast<int32_t>(FontAnimation(0)), second = static_cast<int32_t>(FontAnimation(1));
        char text[16];
        snprintf(text, sizeof text, "%u", static_cast<unsigned>(k + 1));
        DrawText(0, 10, text, second);
        char name[sizeof high_scores[k].name];
        memcpy(name, high_scores[k].name, sizeof name);
        name[sizeof name - 1] = 0;
        // The returned x position is where the text ended, which puts the cursor directly after
        // the name.
        const int32_t end = DrawText(kTextCentred, 8, name, font);
        if (k == high_score_typed_entry && high_score_cursor_shown) DrawText(end, 8, "_", font);
        snprintf(text, sizeof text, "%u", high_scores[k].score);
        DrawText(kTextRightAligned, 10 + 19, text, second);
        render_target = kept_target;
        bits_per_pixel = kept_depth;
        pixel_shift = kept_shift;
        SelectSpriteBlitters(kept_depth);
    }
    // Zero means nothing was drawn there and becomes transparent 15; other pixels become ramp
    // values.
    for (uint32_t i = 0; i < kBandBytes; ++i) band_scratch[i] = band_scratch[i] ? TexelOfFontPixel(band_scratch[i]) : 15;
    PackHighScoreBand(band_scratch, high_score_texture + (k & (kBandCount - 1)) * kBandBytes);
    high_score_band_entry[k & (kBandCount - 1)] = k;
}

namespace {

// The list's constant K for the current scroll position.
int64_t ListOrigin(int32_t H) { return int64_t(score_scroll) + 524288 / (H + 32) + 507853; }

// Unwrapped texture row of screen line y: row r of it is row r mod 512 of the ring.
int64_t ListRow(int64_t K, int32_t y) { return (K - 524288 / (y + 32)) / 32; }

// The entry whose band an unwrapped row lies in: row 15872 + 32 e begins entry e.
int32_t EntryOfRow(int64_t row) { return static_cast<int32_t>(row / 32 - 496); }

} // namespace

void VisibleHighScoreEntries(int32_t* first, int32_t* last) {
    const int32_t H = ScreenHeight();
    const int64_t K = ListOrigin(H);
    *last = EntryOfRow(ListRow(K, H - 1));
    // The ring holds sixteen bands; a taller screen loses its farthest rows.
    *first = std::max(EntryOfRow(ListRow(K, 0)), *last - (kBandCount - 1));
}

void UpdateHighScoreTexture() {
    int32_t first, last;
    VisibleHighScoreEntries(&first, &last);
    for (int32_t e = first; e <= last; ++e)
        if (high_score_band_entry[e & (kBandCount - 1)] != e) RenderHighScoreBand(e);
}

namespace {

// Draws from top to bottom, and the order matters: each opaque pixel blackens the one eight lines
// below, and the later line then covers that shadow wherever it has letters of its own.
// near_colour serves the top 64 lines, where the list is narrowest, and far_colour the rest.
template <class Pixel, class Near, class Far>
void DrawListLines(Near near_colour, Far far_colour) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    uint8_t* pixels = render_target.pixels;
    const int32_t pitch = render_target.pitch;
    const int64_t K = ListOrigin(H);
    const int32_t span = std::max(H - 16, 1);
    for (int32_t y = 0; y < H; ++y) {
        // Centred, from W/8 wide at the top to W at line H - 16.
        const int32_t width = W / 8 + (W - W / 8) * y / span;
        if (width <= 0) continue;
        // Texels per screen pixel in 16.16, so the full band width is spread over this line's
        // width.
        const int32_t step = (kBandWidth << 16) / width;
        int32_t x = (W - width) / 2;
        int32_t u = 0;
        if (x < 0) {
            // Skips the texels left of the screen edge, keeping the picture centred.
            u = -x * step;
            x = 0;
        }
        const int32_t end = std::min(W, (W - width) / 2 + width);
        // The unwrapped row is reduced to the ring's size; the mask needs that size to be a power
        // of two.
        const uint8_t* texels = high_score_texture + (ListRow(K, y) & (kRingRows - 1)) * kBandWidth;
        Pixel* line = reinterpret_cast<Pixel*>(pixels + ptrdiff_t(y) * pitch);
        // Null for the last eight lines, whose shadow would land below the screen.
        Pixel* shadow = y < H - 8 ? reinterpret_cast<Pixel*>(pixels + ptrdiff_t(y + 8) * pitch) : nullptr;
        for (; x < end; ++x, u += step) {
            const int32_t tx = u >> 16;
            if (tx >= kBandWidth) break;
            const uint8_t b = texels[tx];
            const uint8_t lo = b & 15;
            if (lo > kLastOpaqueTexel) continue;
            if (y < 64) {
                line[x] = near_colour(y, lo);
            } else {
                const uint8_t hi = b >> 4;
                // A transparent neighbour has no colour to mix with.
                const uint8_t v = hi > kLastOpaqueTexel ? lo : high_score_mix[(u >> 12) & 15][hi][lo];
                line[x] = far_colour(v);
            }
            if (shadow) shadow[x] = 0;
        }
    }
}

} // namespace

void DrawHighScoreList() {
    if (!high_score_texture || !high_score_mix || !render_target.pixels || render_target.wSrc <= 0 ||
        render_target.hSrc <= 0)
        return;
    if (bits_per_pixel == 8) {
        // The near lines darkened by distance, one brightness row per line up to unchanged.
        DrawListLines<uint8_t>([](int32_t y, uint8_t v) { return brightness_table[y + 1][kListColourBase + v]; },
                               [](uint8_t v) { return static_cast<uint8_t>(kListColourBase + v); });
    } else if (bits_per_pixel == 16) {
        DrawListLines<uint16_t>(
            [](int32_t y, uint8_t v) { return brightness16_table[y / 2 + 1][kListColourBase + v]; },
            [](uint8_t v) { return palette16[kListColourBase + v]; });
    }
}

// Banner 1 shows the new-entry text, 2 the request to type a name, and 0 none. The bands are
// updated before BeginMenuFrame because rendering them redirects render_target for a while.
void DrawHighScoreFrame(int32_t banner) {
    UpdateHighScoreTexture();
    menu_light_count = 1;
    Particle& light = particles[0];
    light.x = 32 << 16;
    light.y = 16 << 16;
    light.type = 0;
    BeginMenuFrame();
    DrawMenuBackground();
    DrawMenuTitle(nullptr);
    if ((banner == 1 || banner == 2) && anim_set_first[anim_set::MENUFONT]) {
        const char* text = language_strings[banner == 1 ? kTextNewEntry : kTextTypeName];
        if (text)
            DrawWaveText(kTextRightAligned, render_target.hSrc / 16, static_cast<int32_t>(timer_ticks_prev * 16u),
                         0x20000, text, static_cast<int32_t>(FontAnimation(0)));
    }
    DrawHighScoreList();
    EndMenuFrame(0);
}

// --- Scrolling ----------------------------------------------------------------------------------

void StepScrollTowards(int32_t* position, int32_t* speed, int32_t target, int32_t limit) {
    *position += *speed;
    // Reaching or passing the target in the direction of travel lands exactly on it and stops.
    // From 0 to 10 with limit 4, the positions after each tick are 0, 1, 3, 6 and 10.
    if ((*speed > 0 && *position >= target) || (*speed < 0 && *position <= target)) {
        *position = target;
        *speed = 0;
        return;
    }
    if (*position < target) *speed = std::min(*speed + 1, limit);
    else if (*position > target) *speed = std::max(*speed - 1, -limit);
}

// Returns 0 on arrival, 1 when a scrolling key interrupts, and -1 on Esc or quit. The sign of
// speed only selects the banner; the direction comes from the target.
int32_t ScrollHighScoresTo(int32_t entry, int32_t speed) {
    // Scales the top speed inversely with the screen height: speed 32 at height 480 gives 32 * 200
    // / 480 = 13 units per tick.
    const int32_t limit = std::max(std::abs(speed) * 5 * 40 / ScreenHeight(), 1);
    const int32_t target = entry * kScrollPerEntry;
    int32_t v = 0;
    // The first frame runs one tick, so a view away from the target starts moving.
    uint32_t last = f_get_timer_ticks() - 1;
    for (;;) {
        RunTicks(&last, [&] { StepScrollTowards(&score_scroll, &v, target, limit); });
        DrawHighScoreFrame(speed < 0 ? 1 : 0);
        const uint16_t key = GetKeyEvent();
        if (QuitOrEsc(key)) return -1;
        if (key == kKeySpace || key == kKeyPageUp || key == kKeyPageDown || key == kKeyUp || key == kKeyDown) return 1;
        if (v == 0) {
            score_scroll = target;
            return 0;
        }
    }
}

// Lets the player move the list until Esc or quit. Arrow keys build up a speed that lasts after
// release, while page keys set a target that an arrow key cancels.
void ScrollHighScoresByKeys() {
    const int32_t limit = std::max(15360 / ScreenHeight(), 1);
    int32_t n = 0;
    bool has_target = false;
    int32_t target = 0;
    uint32_t last = f_get_timer_ticks() - 1;
    for (;;) {
        RunTicks(&last, [&] {
            if (!has_target) {
                score_scroll += n;
            } else {
                StepScrollTowards(&score_scroll, &n, target, limit);
                if (n == 0 && score_scroll == target) has_target = false;
            }
            // At either end only the speed pointing outwards is cleared, so the list can still be
            // moved back.
            if (score_scroll < kScrollPerEntry) {
                score_scroll = kScrollPerEntry;
                n = std::max(n, 0);
            } else if (score_scroll > kLastScroll) {
                score_scroll = kLastScroll;
                n = std::min(n, 0);
            }
        });
        DrawHighScoreFrame(0);
        // Looks at both the held state and the queue, so a brief tap of Esc between frames is
        // noticed; the loop below also empties the queue.
        bool esc = quit_requested || key_down[kKeyEsc];
        while (const uint16_t key = GetKeyEvent()) esc = esc || key == kKeyEsc;
        if (esc) return;
        if (key_down[kKeyUp]) {
            n = std::max(n - 1, -limit);
            has_target = false;
        }
        if (key_down[kKeyDown]) {
            n = std::min(n + 1, limit);
            has_target = false;
        }
        // Rounds to the nearest entry, so a page step started between two entries still stops on
        // one.
        const int32_t current = (score_scroll + kScrollPerEntry / 2) / kScrollPerEntry;
        if (key_down[kKeyPageUp]) {
            target = std::max((current - 5) * kScrollPerEntry, kScrollPerEntry);
            has_target = true;
        }
        if (key_down[kKeyPageDown]) {
            target = std::min((current + 5) * kScrollPerEntry, kLastScroll);
            has_target = true;
        }
        // Acts as a brake. Integer division brings even small speeds to rest: 4, 3, 2, 1, 0.
        if (key_down[kKeySpace]) n = n * 3 / 4;
    }
}

// --- The screens --------------------------------------------------------------------------------

void ShowHighScores() {
    const KeptCounters kept;
    const bool in_game = session_active != 0;
    PaletteEntry* game_colours = nullptr;
    if (in_game) {
        // The font goes into the list's own pool, so FreeHighScores releases it along with the
        // rest.
        LoadAnimationSet(anim_set::MENUFONT, kPoolHighScores);
        game_colours = static_cast<PaletteEntry*>(memPoolAlloc(kPoolHighScores, sizeof game_palette));
        if (game_colours) memcpy(game_colours, game_palette, sizeof game_palette);
        LoadMenuPalette();
        LoadMenuTextures();
    }
    LoadHighScores();
    level_exit_code = 0;
    TraceTestScreen("HISCORES");

    if (!high_scores) {
        // Nothing to show.
    } else if (attract_step < 0) {
        if (ScrollHighScoresTo(1, 32) != -1) {
            const uint32_t start = f_ms_since_start();
            // Holds the finished table for two seconds; the unsigned difference survives a wrap of
            // the millisecond clock.
            while (f_ms_since_start() - start < 2000) {
                DrawHighScoreFrame(0);
                if (QuitOrEsc(GetKeyEvent())) break;
            }
        }
    } else {
        // Glide from the last entry to entry 10, then step to the top.
        for (int32_t e = 10; e >= 1; --e) {
            const int32_t result = ScrollHighScoresTo(e, 32);
            // A scrolling key hands control to the player for good: the glide does not resume once
            // that routine returns.
            if (result == 1) ScrollHighScoresByKeys();
            if (result != 0) break;
        }
    }

    if (in_game) {
        // Must come before FreeHighScores, which frees the copy, and before the tables below are
        // rebuilt from the palette.
        if (game_colours) memcpy(game_palette, game_colours, sizeof game_palette);
        FreeHighScores();
        BuildPaletteTables();
        BuildBackgroundTexture();
        PrepareColourMatching();
        BuildBrightnessTable();
        camera_reset_count = 4;
        setup_menu_request = 0;
    } else {
        FreeHighScores();
    }
    menu_light_count = 0;
    pending_save_load = 0;
    save_menu_request = 0;
    kept.Restore();
}

void EnterHighScore() {
    const KeptCounters kept;
    LoadAnimationSet(anim_set::MENUFONT, kPoolHighScores);
    LoadMenuPalette();
    LoadMenuTextures();
    LoadHighScores();

    const uint32_t score = static_cast<uint32_t>(players[0].score);
    const int32_t place = high_scores ? HighScorePlace(high_scores, score) : -1;
    if (place < 0) {
        // Below all twenty: the table is shown and nothing is written.
        TraceTestScreen("HISCORES");
        if (high_scores) ScrollHighScoresTo(1, 32);
        FreeHighScores();
        menu_light_count = 0;
        kept.Restore();
        return;
    }
    InsertHighScore(high_scores, place, score);
    ScrollHighScoresTo(place + 1, -512);
    // The scroll may have been cut short by a key, so the new entry is put in place explicitly.
    score_scroll = (place + 1) * kScrollPerEntry;
    DrawHighScoreFrame(1);
    FlushKeyboard();
    level_exit_code = 0;
    // Entered once the new entry has scrolled into place: typing counts from here.
    TraceTestScreen("HISCORE_ENTRY");

    // Points into the table itself, so edits need no copying back; it is valid only until
    // FreeHighScores.
    char* name = high_scores[place].name;
    // The name's "_" blinks as the other name fields' cursors do: from before
    // the first letter, so the player sees the name is asked for.
    high_score_typed_entry = place;
    for (;;) {
        const bool cursor = (f_ms_since_start() & kCursorBlinkBit) != 0;
        // Redraws the band only when the blink state changes, not on every frame.
        if (cursor != high_score_cursor_shown) {
            high_score_cursor_shown = cursor;
            RenderHighScoreBand(place);
        }
        DrawHighScoreFrame(2);
        const uint16_t key = GetKeyEvent();
        const uint8_t typed = GetTypedChar();
        const int32_t edit = EditHighScoreName(name, key & kKeyRelease ? 0 : key, typed);
        if (edit == kNameEntryEnded) break;
        // The ring slot already holds this entry number, so the frame drawing would not notice the
        // changed name.
        if (edit == kNameChanged) RenderHighScoreBand(place);
        if (level_exit_code || quit_requested) break;
    }
    high_score_typed_entry = -1;
    high_score_cursor_shown = false;
    // With the typed entry cleared, this draws the band once more without its cursor before the
    // list scrolls on.
    RenderHighScoreBand(place);
    level_exit_code = 0;
    if (place > 0) ScrollHighScoresTo(1, 64);

    // Reached after Enter, Esc or a quit request alike, so the score is written in each case. It
    // reads the table and must run before the pool is freed.
    SaveHighScores(high_scores);
    FreeHighScores();
    menu_light_count = 0;
    kept.Restore();
}
