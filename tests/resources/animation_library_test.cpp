/*
 * Builds small animation libraries in memory, writes them to a work folder and checks what the
 * game's tables hold after loading sets from them. Write builds a library and passes it to
 * Install, which closes the open library, stores the bytes and, unless told otherwise, makes the
 * game expect exactly that file. Damaged files come from editing single bytes or from RebuildSet,
 * which replaces one set's streams and repairs offsets, size and CRC. Loads change global tables,
 * so SetUp and TearDown reset them around each fixture test. Fake sample hooks record what would
 * reach the sound layer, and FatalOf returns the text of a fatal error for exact comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/anim_frames.h"
#include "game/level_install.h"
#include "game/object_array.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

const std::string kReinstall =
    "\n\nMake sure Pell Hobblefoot 2 has been installed correctly and retry. If the problem persists, please "
    "reinstall Pell Hobblefoot 2.";
// Built from kReinstall when the program starts, so it has to stay below it: strings in one source
// file are constructed in the order of their definitions.
const std::string kCorrupt =
    "The Animation library file 'Anims.w7a' is incomplete, corrupt or of an unknown version." + kReinstall;
const std::string kOutOfStructures =
    "Pell 2 ran out of internal animation structures. There are most probably too much enemies in the current "
    "level. \n\nPlease solve this problem and restart Pell Hobblefoot 2.";

// Set numbers, which index anim_set_first and the library's offset table. The sounds of a set have
// fixed ids: those of kBat start at 42 and those of kCommon at 63.
constexpr int kPell = 54, kCommon = 22, kBat = 1, kFont = 45;

// A w x h frame whose pixels tell its number; the left column is transparent.
AnimFrameSource Frame(uint16_t w, uint16_t h, uint8_t tag, bool mask = false) {
    // Widening w first keeps the product out of int, where two large 16-bit sizes could overflow.
    std::vector<uint8_t> pixels(size_t{w} * h);
    // For Frame(5, 3, 10) the first row is 0, 11, 12, 13, 14 and the second 0, 16, 17, 18, 19. The
    // sum is cut to a byte, so a large frame could also get a 0 outside the left column.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i % w == 0 ? 0 : static_cast<uint8_t>(tag + i);
    AnimFrameSource f;
    f.width = w;
    f.height = h;
    // The negation comes before the division, which rounds towards zero: width 5 gives -2 and
    // width 9 gives -4.
    f.hot_x = static_cast<int16_t>(-w / 2);
    f.hot_y = static_cast<int16_t>(-h);
    f.ref_a_x = 1;
    f.ref_a_y = static_cast<int16_t>(h - 1);
    f.ref_b_x = tag;
    f.ref_b_y = -3;
    f.image = EncodeSpriteImage(pixels.data(), w, h, 0, false);
    // Without a mask the vector stays empty, which the loading test takes to mean a null mask
    // pointer in the frame table.
    if (mask) f.mask = BuildFrameMask(pixels.data(), w, h, 0);
    return f;
}

AnimSource Anim(uint16_t value, std::vector<AnimFrameSource> frames) { return AnimSource{value, std::move(frames)}; }

// The library with set's raw streams replaced (a null keeps the written
// one) and its header edited, the later sets moved, size and CRC made right.
Bytes RebuildSet(const Bytes& library, int set, const Bytes* const raw[4],
                 const std::function<void(AnimSetHeader*)>& edit = nullptr) {
    // The table of set offsets starts at byte 28 with four bytes a set. The values are copied out
    // because their place in a byte buffer promises no alignment.
    uint32_t offset;
    memcpy(&offset, library.data() + 28 + 4 * set, 4);
    AnimSetHeader h;
    memcpy(&h, library.data() + offset, sizeof h);
    // The edits go into a copy, since the old packed sizes in h are still needed to walk the old
    // streams.
    AnimSetHeader nh = h;
    size_t at = offset + sizeof h;
    Bytes streams;
    for (int i = 0; i < 4; ++i) {
        Bytes packed(library.begin() + at, library.begin() + at + h.streams[i].packed_size);
        // Advanced by the old size even when the stream is replaced. After the loop it marks the
        // end of the old set, where the bytes of the following ones begin.
        at += h.streams[i].packed_size;
        if (raw[i]) {
            packed = ZlibCompress(*raw[i]);
            nh.streams[i] = {uint32_t(packed.size()), uint32_t(raw[i]->size())};
        }
        streams.insert(streams.end(), packed.begin(), packed.end());
    }
    // Runs after the stream sizes are filled in, so an edit has the last word on every header
    // field.
    if (edit) edit(&nh);
    Bytes file(library.begin(), library.begin() + offset);
    const auto* p = reinterpret_cast<const uint8_t*>(&nh);
    file.insert(file.end(), p, p + sizeof nh);
    file.insert(file.end(), streams.begin(), streams.end());
    // Signed, because the new set may be shorter than the old one. With an old end at 1000 and a
    // new one at 980 the later sets move by -20.
    int32_t delta = int32_t(file.size()) - int32_t(at);
    file.insert(file.end(), library.begin() + at, library.end());
    for (uint32_t s = set + 1; s < kAnimSetCount; ++s) {
        uint32_t o;
        memcpy(&o, file.data() + 28 + 4 * s, 4);
        // A negative delta wraps in unsigned arithmetic and so subtracts correctly.
        o += delta;
        memcpy(file.data() + 28 + 4 * s, &o, 4);
    }
    uint32_t size = uint32_t(file.size());
    memcpy(file.data() + 16, &size, 4);
    // The CRC covers everything from byte 28 on, so it must be taken after the offset table is
    // corrected. The size at 16 and the CRC itself at 20 lie before that range.
    uint32_t crc = Crc32(file.data() + 28, file.size() - 28);
    memcpy(file.data() + 20, &crc, 4);
    return file;
}

// A sample record as the sound layer receives it; its first byte says which.
Bytes Sample(uint8_t which, size_t size = 10) {
    Bytes b(size, which);
    return b;
}

struct LoadedSample {
    std::vector<uint8_t> data;
};
// Globals, because the hook functions have no argument through which a test could hand them its
// own state.
std::vector<LoadedSample> loaded_samples;
std::vector<SndKitSample*> freed_samples;
// Handles are the addresses of these slots: one per load.
uint8_t sample_handles[64];

// Keeps a copy of the bytes and returns the address of a slot as the handle: the first load gives
// slot 0, the fourth slot 3. Clearing loaded_samples starts again at slot 0, and there is room for
// 64 loads between clears. The handle only identifies a load; no sample lies behind it.
SndKitSample* FakeLoadSample(const void* data, uint32_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    loaded_samples.push_back({std::vector<uint8_t>(p, p + size)});
    return reinterpret_cast<SndKitSample*>(&sample_handles[loaded_samples.size() - 1]);
}
int32_t FakeFreeSample(SndKitSample* sample) {
    freed_samples.push_back(sample);
    return 0;
}

class AnimationLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool is created before the first reset and destroyed after the last one, so both
        // resets run while it exists.
        CreateMemoryPoolSized(2u << 20);
        ResetGameResources();
        loaded_samples.clear();
        freed_samples.clear();
        // Loading a sample frees the one already in its slot, so a leftover handle would appear in
        // freed_samples and spoil the counts.
        memset(sound_samples, 0, sizeof sound_samples);
        saved_hooks_ = anim_sample_hooks;
        anim_sample_hooks = {FakeLoadSample, FakeFreeSample};
        sound_enabled = 1;
        safe_mode = 0;
    }
    void TearDown() override {
        CloseAnimationLibrary();
        ResetGameResources();
        DestroyMemoryPool();
        anim_sample_hooks = saved_hooks_;
        // The fake handles must not stay behind, where later code would take them for real
        // samples.
        memset(sound_samples, 0, sizeof sound_samples);
        safe_mode = 0;
    }

    // Writes the library and makes the game accept it.
    void Write(const AnimLibrarySource& source) {
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        std::string error;
        ASSERT_TRUE(BuildAnimationLibrary(source, &library_, &error)) << error;
        Install(library_);
    }
    // With accept false the game goes on expecting the file accepted last, so an altered copy
    // counts as a foreign one. With accept true an altered file gets past that comparison and its
    // inner damage is reached.
    void Install(const Bytes& file, bool accept = true) {
        CloseAnimationLibrary();
        folder_.Write(kAnimLibraryName, file);
        if (accept) {
            AcceptAnimationLibrary(file.data(), file.size());
        }
    }

    // The set's animation records and the frame numbers they list.
    static std::vector<std::vector<uint16_t>> FrameLists(int set, uint32_t count) {
        std::vector<std::vector<uint16_t>> lists;
        for (uint32_t a = 0; a < count; ++a) {
            // A record holds a pointer to its slice of frame numbers and a count. The numbers
            // index frame_table directly and are not relative to the set.
            const AnimRecord& r = anim_records[anim_set_first[set] + a];
            lists.emplace_back(r.frames, r.frames + r.frame_count);
        }
        return lists;
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"animation_library"};
    // The intact file made by Write. Tests damage copies of it, so it can be installed again at
    // any point.
    Bytes library_;
    AnimSampleHooks saved_hooks_{};
};

TEST_F(AnimationLibraryTest, ASetLoadsIntoTheGlobalTables) {
    AnimLibrarySource source;
    source.sets[kPell].animations = {Anim(7, {Frame(5, 3, 10, true), Frame(9, 4, 20)}), Anim(8, {}),
                                     Anim(9, {Frame(3, 2, 30, true)})};
    Write(source);

    LoadAnimationSet(kPell, 2);
    // Slot 0 of both tables is taken after a reset, so the set begins at 1. Three animations and
    // three frames then bring both counts to 4.
    EXPECT_EQ(anim_set_first[kPell], 1u);
    EXPECT_EQ(anims_in_use, 4u);
    EXPECT_EQ(frames_in_use, 4u);
    // The empty animation's slice starts where the next one's does.
    EXPECT_EQ(FrameLists(kPell, 3), (std::vector<std::vector<uint16_t>>{{1, 2}, {}, {3}}));
    EXPECT_EQ(anim_records[2].frames, anim_records[3].frames);
    EXPECT_EQ(anim_records[1].value, 7);

    const AnimFrameSource* sources[] = {&source.sets[kPell].animations[0].frames[0],
                                        &source.sets[kPell].animations[0].frames[1],
                                        &source.sets[kPell].animations[2].frames[0]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const AnimFrame& f = frame_table[1 + i];
        const AnimFrameSource& s = *sources[i];
        EXPECT_EQ(f.width, s.width);
        EXPECT_EQ(f.height, s.height);
        EXPECT_EQ(f.hot_x, s.hot_x);
        EXPECT_EQ(f.hot_y, s.hot_y);
        EXPECT_EQ(f.ref_a_y, s.ref_a_y);
        EXPECT_EQ(f.ref_b_x, s.ref_b_x);
        EXPECT_EQ(f.ref_b_y, s.ref_b_y);
        ASSERT_NE(f.image, nullptr);
        // The frame holds a bare pointer without a length, so the source's size decides how many
        // bytes are compared.
        EXPECT_EQ(Bytes(f.image, f.image + s.image.size()), s.image);
        if (s.mask.empty()) {
            EXPECT_EQ(f.mask, nullptr);
        } else {
            ASSERT_NE(f.mask, nullptr);
            EXPECT_EQ(Bytes(f.mask, f.mask + s.mask.size()), s.mask);
        }
    }
    // The first frame's mask is stored first: offset 0 is a real mask.
    EXPECT_EQ(frame_table[1].mask + source.sets[kPell].animations[0].frames[0].mask.size() +
                  source.sets[kPell].animations[0].frames[0].image.size() +
                  source.sets[kPell].animations[0].frames[1].image.size(),
              frame_table[3].mask);
}

TEST_F(AnimationLibraryTest, LoadingAgainAppendsACopyAndEnsureDoesNot) {
    AnimLibrarySource source;
    source.sets[kFont].animations = {Anim(0, {Frame(4, 4, 1), Frame(4, 4, 2)})};
    source.sets[kBat].animations = {Anim(0, {Frame(6, 2, 3)})};
    Write(source);

    // The first call loads the set and the second finds it there, so one animation is added and
    // the count is 2.
    EnsureAnimationSet(kFont, 1);
    EnsureAnimationSet(kFont, 1);
    EXPECT_EQ(anim_set_first[kFont], 1u);
    EXPECT_EQ(anims_in_use, 2u);
    LoadAnimationSet(kBat, 1);
    LoadAnimationSet(kFont, 1);
    EXPECT_EQ(anim_set_first[kBat], 2u);
    EXPECT_EQ(anim_set_first[kFont], 3u);
    // Frames 1 and 2 belong to the first copy and 3 to the other set, which leaves 4 and 5 for the
    // second copy. anim_set_first now points at the newer copy, while the older one keeps its
    // slots.
    EXPECT_EQ(FrameLists(kFont, 1), (std::vector<std::vector<uint16_t>>{{4, 5}}));
    EXPECT_EQ(Bytes(frame_table[4].image, frame_table[4].image + 8), Bytes(frame_table[1].image, frame_table[1].image + 8));
    // A set number outside the table loads nothing.
    EXPECT_EQ(ReadAnimationSet(109, 1, false), -1);
    EXPECT_EQ(ReadAnimationSet(-1, 1, false), -1);
}

TEST_F(AnimationLibraryTest, TheTablesFillToTheirLastSlotAndNoFurther) {
    // 255 animations a set: two sets take slots 1..510, so 511 are in use;
    // one more animation would make it 512 and is refused.
    AnimLibrarySource source;
    // Animations without frames, so that the animation table fills up while the frame table stays
    // almost empty.
    std::vector<AnimSource> many(255, Anim(0, {}));
    source.sets[0].animations = many;
    source.sets[1].animations = many;
    source.sets[2].animations = {Anim(0, {})};
    Write(source);
    LoadAnimationSet(0, 1);
    LoadAnimationSet(1, 1);
    EXPECT_EQ(anims_in_use, 511u);
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(2, 1); }), kOutOfStructures);
    EXPECT_EQ(anims_in_use, 511u);
    EXPECT_EQ(anim_set_first[2], 0u);

    // Frames: 4998 frames reach 4999 in use; one more is refused.
    ResetGameResources();
    AnimLibrarySource frames;
    // A 1 x 1 frame consists of its left column alone, so its single pixel is 0.
    AnimFrameSource tiny = Frame(1, 1, 1);
    frames.sets[5].animations = {Anim(0, std::vector<AnimFrameSource>(4997, tiny))};
    frames.sets[6].animations = {Anim(0, {tiny})};
    Write(frames);
    LoadAnimationSet(5, 1);
    LoadAnimationSet(6, 1);
    EXPECT_EQ(frames_in_use, 4999u);
    // Set 6 is already loaded, so a load that gave up halfway could have moved its first slot.
    // Only three animation slots are in use here, which leaves the frame table as the reason for
    // the refusal.
    uint32_t anims_before = anims_in_use, first_before = anim_set_first[6];
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(6, 1); }), kOutOfStructures);
    EXPECT_EQ(frames_in_use, 4999u);
    EXPECT_EQ(anims_in_use, anims_before);
    EXPECT_EQ(anim_set_first[6], first_before);
}

TEST_F(AnimationLibraryTest, SamplesGoToTheirSoundIds) {
    AnimLibrarySource source;
    source.sets[kBat].samples = {Sample(42, 5)};
    source.sets[kCommon].animations = {Anim(0, {Frame(2, 2, 1)})};
    source.sets[kCommon].samples = {Sample(1), Sample(2, 300), Sample(3, 0)};
    Write(source);

    LoadAnimationSet(kCommon, 1);
    ASSERT_EQ(loaded_samples.size(), 3u);
    EXPECT_EQ(loaded_samples[1].data, Sample(2, 300));
    // A sample without data is still loaded and takes its sound id, so the ids after it would not
    // shift.
    EXPECT_TRUE(loaded_samples[2].data.empty());
    EXPECT_NE(sound_samples[63], nullptr);
    EXPECT_NE(sound_samples[65], nullptr);
    EXPECT_EQ(sound_samples[66], nullptr);

    // Samples only: the animation tables stay as they were.
    uint32_t anims = anims_in_use, frames = frames_in_use;
    ReadAnimationSet(kBat, 1, true);
    EXPECT_EQ(anims_in_use, anims);
    EXPECT_EQ(frames_in_use, frames);
    EXPECT_EQ(anim_set_first[kBat], 0u);
    EXPECT_EQ(loaded_samples.back().data, Sample(42, 5));
    // Slot 3 is the fourth load: the three samples of the common set came before it.
    EXPECT_EQ(sound_samples[42], reinterpret_cast<SndKitSample*>(&sample_handles[3]));

    // Loading the samples again frees the ones they replace.
    SndKitSample* first = sound_samples[63];
    ReadAnimationSet(kCommon, 1, true);
    // Only the three replaced samples are freed. The earlier load into id 42 found its slot empty
    // and freed nothing.
    EXPECT_EQ(freed_samples.size(), 3u);
    EXPECT_EQ(freed_samples[0], first);

    // With sound off nothing reaches the sound layer.
    sound_enabled = 0;
    // Seven loads have been recorded by now, so the list must be emptied before it can show that
    // nothing more arrives.
    loaded_samples.clear();
    LoadAnimationSet(kCommon, 1);
    ReadAnimationSet(kBat, 1, true);
    EXPECT_TRUE(loaded_samples.empty());
}

TEST_F(AnimationLibraryTest, SamplesReachTheSoundLayer) {
    AnimLibrarySource source;
    source.sets[kCommon].samples = {BuildWaveSample({0, 900, -900, 0}, 11025, 1, 16),
                                    BuildWaveSample({10, -10}, 8000, 1, 8)};
    Write(source);
    // Puts back the hooks that were in place before SetUp, so this test goes through the real
    // loading and freeing functions.
    anim_sample_hooks = saved_hooks_;
    // The last argument 0 keeps a driver already chosen in the environment. This and the null
    // device have to be set before the sound is initialised.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SndKitUseNullDevice(true);
    f_init_sound();

    LoadAnimationSet(kCommon, 1);
    ASSERT_NE(sound_samples[63], nullptr);
    ASSERT_NE(sound_samples[64], nullptr);
    EXPECT_TRUE(SndKitSampleIsPlayable(sound_samples[63]));
    EXPECT_EQ(sound_samples[64]->rate, 8000u);
    // Loading again replaces them; the earlier ones are freed, not left in the kit.
    ReadAnimationSet(kCommon, 1, true);
    EXPECT_TRUE(SndKitSampleIsPlayable(sound_samples[64]));

    // These are real samples, so they are freed while the sound layer is still up. Clearing the
    // table then leaves no pointers to them for TearDown.
    for (uint32_t id : {63, 64}) FreeSample(sound_samples[id]);
    memset(sound_samples, 0, sizeof sound_samples);
    ShutdownSound();
    SndKitUseNullDevice(false);
    sound_enabled = 1;
}

TEST_F(AnimationLibraryTest, BadSampleRecordsEndTheWalk) {
    AnimLibrarySource source;
    source.sets[kBat].samples = {Sample(1)};
    source.sets[kCommon].samples = {Sample(1, 4), Sample(2, 4)};
    Write(source);
    // Four nulls keep all the streams as written, so only the header edit changes the set.
    const Bytes* keep[4] = {nullptr, nullptr, nullptr, nullptr};

    // The first sound id moved into another set's range.
    Install(RebuildSet(library_, kBat, keep, [](AnimSetHeader* h) { h->first_sound_id = 43; }));
    ReadAnimationSet(kBat, 1, true);
    EXPECT_TRUE(loaded_samples.empty());
    EXPECT_EQ(sound_samples[43], nullptr);

    // The second record claims more than the stream holds; a third record
    // the header does not count is never read.
    ByteWriter records;
    // The length counts its own four bytes: 8 stands for the length and four bytes of data. The
    // second record claims 900 where only 8 bytes are left.
    records.U32(8);
    records.Append(Sample(1, 4));
    records.U32(900);
    records.Append(Sample(2, 4));
    // The streams are stored in the order animation records, frame records, images, samples, so
    // index 3 replaces the samples.
    const Bytes* samples[4] = {nullptr, nullptr, nullptr, &records.Data()};
    Install(RebuildSet(library_, kCommon, samples));
    ReadAnimationSet(kCommon, 1, true);
    ASSERT_EQ(loaded_samples.size(), 1u);
    EXPECT_EQ(loaded_samples[0].data, Sample(1, 4));
    EXPECT_EQ(sound_samples[64], nullptr);

    // A length below its own four bytes.
    ByteWriter tiny;
    // Taking the four length bytes off 3 in unsigned 32-bit arithmetic would give 4294967295 bytes
    // of data, so the length has to be checked before the subtraction.
    tiny.U32(3);
    tiny.Append(Sample(1, 8));
    const Bytes* tiny_samples[4] = {nullptr, nullptr, nullptr, &tiny.Data()};
    loaded_samples.clear();
    Install(RebuildSet(library_, kCommon, tiny_samples));
    ReadAnimationSet(kCommon, 1, true);
    EXPECT_TRUE(loaded_samples.empty());
}

TEST_F(AnimationLibraryTest, DamagedHeadersEndWithTheReinstallAdvice) {
    AnimLibrarySource source;
    source.sets[kPell].animations = {Anim(0, {Frame(3, 3, 1)})};
    Write(source);

    // An empty string means that no fatal error was raised. It shows that the undamaged file
    // loads, so the failures below come from the changed bytes.
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), "");
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"signature", 5, 0x11},
        {"header size", 8, 0x10},
        {"version", 13, 0x03},
        {"animation record size", 14, 12},
        {"frame record size", 15, 20},
        {"file size", 16, 0},
        {"CRC", 21, 0},
        {"set count", 24, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the intact file each time, so one changed byte alone must be enough for the
        // refusal.
        Bytes damaged = library_;
        damaged[c.at] = c.value;
        Install(damaged, false);
        EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), kCorrupt);
    }

    // Any other library than the one the game was built with.
    Install(library_, false);
    // The file is intact here and the game's expectation is changed instead. Flipping the same bit
    // again restores it before the size is tried by itself.
    anim_library_expected_crc ^= 1;
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), kCorrupt);
    anim_library_expected_crc ^= 1;
    anim_library_expected_size += 1;
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), kCorrupt);

    // A set offset that leads to no set header.
    Bytes moved = library_;
    uint32_t offset;
    memcpy(&offset, moved.data() + 28 + 4 * kPell, 4);
    // Overwrites the first byte of the set's header. The file is then accepted as it is, so the
    // refusal has to come from looking at the set.
    moved[offset] = 'X';
    Install(moved);
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), kCorrupt);
    // The offset still lies inside the file, but the set header is longer than the ten bytes left
    // there: its four stream entries alone take 32.
    uint32_t past = uint32_t(moved.size() - 10);
    memcpy(moved.data() + 28 + 4 * kPell, &past, 4);
    Install(moved);
    EXPECT_EQ(FatalOf([] { ReadAnimationSet(kPell, 1, true); }), kCorrupt);

    Install(library_);
    // Install has closed the library and nothing has opened it since, so the next load must look
    // for the file and miss it.
    std::filesystem::remove(folder_.path() / kAnimLibraryName);
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }),
              "Could not find the Animation library file 'Anims.w7a'." + kReinstall);
}

TEST_F(AnimationLibraryTest, OnlySafeModeReadsTheWholeFile) {
    AnimLibrarySource source;
    source.sets[kPell].animations = {Anim(0, {Frame(3, 3, 1)})};
    Write(source);
    // A changed pixel that the header's CRC does not know about.
    Bytes damaged = library_;
    damaged[damaged.size() - 1] ^= 0x40;
    Install(damaged, false);
    // The set loaded here is empty in this library, so its load has no use for the changed byte.
    // Only a check over the whole file can notice the damage.
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kBat, 1); }), "");
    // Closed so that the next load opens the file anew, this time with safe mode on.
    CloseAnimationLibrary();
    safe_mode = 1;
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kBat, 1); }), kCorrupt);
    // The intact file still loads in safe mode, so the refusal above was due to the damage and not
    // to the mode.
    Install(library_);
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kBat, 1); }), "");
}

// Damage inside a set is not reported; what it would break is left out.
TEST_F(AnimationLibraryTest, DamageInsideASetLeavesOutWhatItWouldBreak) {
    AnimLibrarySource source;
    AnimFrameSource good = Frame(4, 3, 5, true);
    source.sets[kPell].animations = {Anim(0, {good, good})};
    Write(source);
    // A null stream is kept as written. The frame count is set in the header separately, because
    // RebuildSet does not derive it from the frame records.
    auto rebuild = [&](const Bytes* records, const Bytes* frames, const Bytes* images, uint16_t frame_count) {
        const Bytes* raw[4] = {records, frames, images, nullptr};
        return RebuildSet(library_, kPell, raw, [&](AnimSetHeader* h) { h->frame_count = frame_count; });
    };

    // The animation claims five frames of a set of two: cut to two.
    ByteWriter records;
    records.Put(AnimRecordFile{5, 0, 0});
    Install(rebuild(&records.Data(), nullptr, nullptr, 2));
    LoadAnimationSet(kPell, 1);
    EXPECT_EQ(anim_records[anim_set_first[kPell]].frame_count, 2);

    // Image and mask offsets outside the image data, or a mask too short for
    // its frame: no picture, no mask.
    ByteWriter frames;
    AnimFrameFile r{4, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    r.image_offset = 5000;
    r.mask_offset = 5000;
    // Put stores the record as it is now, so r can be changed and stored again as the second
    // frame.
    frames.Put(r);
    r.width = 400;
    r.image_offset = 4; // the image stored after the 4-byte mask
    // A mask of 400 x 3 pixels at one bit each needs 1200 bits, or 150 bytes. The picture at
    // offset 4 is judged separately and is kept.
    r.mask_offset = 0;  // 400 x 3 bits do not fit
    frames.Put(r);
    ResetGameResources();
    Install(rebuild(nullptr, &frames.Data(), nullptr, 2));
    LoadAnimationSet(kPell, 1);
    EXPECT_EQ(frame_table[1].image, nullptr);
    EXPECT_EQ(frame_table[1].mask, nullptr);
    EXPECT_NE(frame_table[2].image, nullptr);
    EXPECT_EQ(frame_table[2].mask, nullptr);

    // An image whose rows run past its width or past the data is no picture.
    Bytes bad_images = good.mask;
    Bytes long_row = {3, 0, 1, 0, 0x85, 1, 2, 3, 4, 5, 0x80};
    bad_images.insert(bad_images.end(), long_row.begin(), long_row.end());
    ResetGameResources();
    Install(rebuild(nullptr, nullptr, &bad_images, 2));
    LoadAnimationSet(kPell, 1);
    EXPECT_EQ(frame_table[1].image, nullptr);
    EXPECT_NE(frame_table[1].mask, nullptr);

    // A stream that does not inflate: the frames keep no picture.
    uint32_t offset;
    memcpy(&offset, library_.data() + 28 + 4 * kPell, 4);
    AnimSetHeader h;
    memcpy(&h, library_.data() + offset, sizeof h);
    Bytes broken = library_;
    size_t images_at = offset + sizeof h + h.streams[0].packed_size + h.streams[1].packed_size;
    // Starts at 2 to leave the two-byte zlib header intact, so the stream looks valid at first and
    // fails in its compressed data.
    for (size_t i = 2; i < h.streams[2].packed_size; ++i) broken[images_at + i] ^= 0x5A;
    uint32_t crc = Crc32(broken.data() + 28, broken.size() - 28);
    memcpy(broken.data() + 20, &crc, 4);
    ResetGameResources();
    Install(broken);
    EXPECT_EQ(FatalOf([] { LoadAnimationSet(kPell, 1); }), "");
    EXPECT_EQ(frame_table[1].image, nullptr);
    // Two frames on top of slot 0: frames without a picture still take their slots, so the frame
    // numbers in the animations stay valid.
    EXPECT_EQ(frames_in_use, 3u);
}

TEST_F(AnimationLibraryTest, ResetEmptiesTheTablesAndCallsTheOtherSubsystems) {
    AnimLibrarySource source;
    source.sets[kPell].animations = {Anim(0, {Frame(3, 3, 1)})};
    Write(source);
    LoadAnimationSet(kPell, 1);

    // Static, so that the lambdas below can use it without a capture and still convert to plain
    // function pointers. It outlives the test, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    GameResourceResetHooks saved = game_resource_reset_hooks;
    // The hooks are listed in the order of the structure's members, which is not the order of the
    // calls: the level objects come last here but are expected third.
    game_resource_reset_hooks = {
        [] { calls.push_back("section cache"); },
        [] { calls.push_back("tile copies"); },
        [] {
            // The blur cache goes after the pools; the frames have no pictures by then.
            calls.push_back(frame_table[1].image ? "blur cache with pictures" : "blur cache");
        },
        [] { calls.push_back("particles"); },
        [] { calls.push_back("console"); },
        [] { calls.push_back("team scores"); },
        [] { calls.push_back("net client"); },
        [] { calls.push_back("caption"); },
        [](const char* title) { calls.push_back(std::string("title ") + title); },
        [] {
            calls.push_back("level objects");
            ForgetLevelObjects();
        },
    };
    // Any non-null address will do as a marker; the pointers must not be read through. The test
    // only checks that they are null after the reset.
    objects = reinterpret_cast<GameObject*>(&calls);
    object_net_ids = reinterpret_cast<uint16_t*>(&calls);
    ResetGameResources();
    // Restored before the checks, and above all before TearDown, whose own reset would otherwise
    // call these lambdas again.
    game_resource_reset_hooks = saved;

    EXPECT_EQ(calls, (std::vector<std::string>{"section cache", "tile copies", "level objects", "blur cache",
                                               "particles", "console", "team scores", "net client", "caption",
                                               "title Pell Hobblefoot 2"}));
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(object_net_ids, nullptr);
    // Zero stands for a set that is not loaded. It cannot be mistaken for a real position, because
    // slot 0 stays reserved after the reset.
    EXPECT_EQ(anim_set_first[kPell], 0u);
    EXPECT_EQ(anims_in_use, 1u);
    EXPECT_EQ(frames_in_use, 1u);
    // Animation 0 shows frame 0, which has no picture.
    EXPECT_EQ(anim_records[0].frame_count, 1);
    EXPECT_EQ(anim_records[0].value, 1);
    EXPECT_EQ(anim_records[0].frames[0], 0);
    EXPECT_EQ(frame_table[0].image, nullptr);
}

TEST(AnimationSetTables, SoundIdsFollowTheirSets) {
    EXPECT_STREQ(anim_set_names[0], "AMMO");
    EXPECT_STREQ(anim_set_names[54], "PELL");
    EXPECT_STREQ(anim_set_names[108], "WITCH");
    EXPECT_STREQ(anim_set_names[sound_id_set[0]], "AMMO");
    EXPECT_STREQ(anim_set_names[sound_id_set[76]], "COMMON");
    // Ids 179 and 180 are neighbours on either side of a boundary between two sets, so a table
    // shifted by one entry would fail at one of them.
    EXPECT_STREQ(anim_set_names[sound_id_set[179]], "COMMON");
    EXPECT_STREQ(anim_set_names[sound_id_set[180]], "DEMON");
    EXPECT_STREQ(anim_set_names[sound_id_set[422]], "RUSKSOUNDS");
    EXPECT_STREQ(anim_set_names[sound_id_set[465]], "WITCH");
}

} // namespace
