// Films: the reader against damaged files, and the player showing the
// encoder's frames in the film's own mode.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/cinematic_player.h"
#include "host/host.h"
#include "resources/cinematics.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tools/film_writer.h"

namespace {

const char kCorrupt[] = "The animation file \"Clip.w7v\" is corrupt";

// The upper half depends only on x and y, so it is the same for every seed, while the lower half
// and the palette's third component change with the seed. At x 0, y 20 in a 30-row frame, seed 1
// gives 20 and seed 2 gives 40. A film of such frames therefore exercises both kept rows and fresh
// pixels.
Image8 MakeFrame(uint32_t w, uint32_t h, int seed) {
    Image8 image;
    image.width = w;
    image.height = h;
    for (int i = 0; i < 256; ++i)
        image.palette[i][0] = uint8_t(i), image.palette[i][1] = uint8_t(255 - i), image.palette[i][2] = uint8_t(i * seed);
    image.pixels.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            // Moving stripes: most rows repeat or shift, some change.
            image.pixels[y * w + x] = uint8_t(y < h / 2 ? (x + y) / 8 : (x * 3 + y * seed) & 0xFF);
    return image;
}

// Decodes every frame of a file; "" or the fatal message.
std::string DecodeAll(const char* name, std::vector<Bytes>* frames = nullptr) {
    // Frames decoded before a fatal end stay in the list, since CatchFatal only turns the end into
    // text.
    return CatchFatal([&] {
        CinematicReader reader;
        // A refused Open is raised as a fatal error too; otherwise it would come back as "" and
        // pass for a successful decode.
        if (!reader.Open(name)) throw FatalError("cannot open");
        const CinematicHeader& h = reader.header();
        for (uint32_t i = 0; i < h.frame_count; ++i) {
            reader.DecodeFrame();
            // The copy, one byte a pixel, is taken before the swap, which hands this picture over
            // as the previous frame.
            if (frames) frames->emplace_back(reader.current(), reader.current() + size_t(h.width) * h.height);
            // Needed after each frame: kept rows and block copies in the next one read the picture
            // decoded here.
            reader.SwapFrames();
        }
    });
}

// A 4 x 2 film of one frame from raw stream bytes.
Bytes RawFilm(const FilmStreams& s, const char* name = "Clip.w7v") { return BuildFilmFromStreams(4, 2, 10, 1, {s}, name); }

TEST(CinematicReader, EncodedFramesDecodeToTheirSources) {
    ScopedWorkFolder folder("cine_roundtrip");
    std::vector<Image8> sources;
    for (int f = 0; f < 5; ++f) sources.push_back(MakeFrame(200, 30, f + 1));
    sources.push_back(sources.back()); // an unchanged frame: rows of 0x80 only
    Bytes film;
    std::string error;
    ASSERT_TRUE(BuildFilm(sources, 40, "Clip.w7v", &film, &error)) << error;
    folder.Write("Clip.w7v", film);
    std::vector<Bytes> frames;
    ASSERT_EQ(DecodeAll("Clip.w7v", &frames), "");
    ASSERT_EQ(frames.size(), sources.size());
    // Only the indices are compared; the palettes get their check in the player test, through the
    // colours shown.
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], sources[i].pixels) << "frame " << i;
}

TEST(CinematicReader, OperationsAsTheFormatDefinesThem) {
    ScopedWorkFolder folder("cine_ops");
    // Frame 0: rows of literals. Frame 1 carries a palette; row 0 keeps the
    // previous row (0x80); row 1 is a 2-pixel literal, then a block copy from
    // the row above (offset byte 126) at column 1.
    FilmStreams f0, f1;
    // 0x80 closes a row and keeps whatever is left of it from the previous frame, so even a row
    // already filled by four literals needs one. A 0 operation takes its length from the next two
    // bytes, low byte first, so 4, 0 means 4.
    f0[kCineOps] = {0, 4, 0x80, 0, 4, 0, 0x80}; // no palette; literal 4; literal (u16) 4
    f0[kCinePixels] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The leading 1 announces the palette, 0x80 keeps row 0, 2 takes two literals, 0x81 with 2, 0
    // copies two pixels, and the last 0x80 closes row 1.
    f1[kCineOps] = {1, 0x80, 2, 0x81, 2, 0, 0x80};
    f1[kCineColumns] = {1, 0};
    // The row byte is biased by 127: 127 is the same row of the previous frame, 126 the one above,
    // 129 two below.
    f1[kCineRows] = {126};
    // The palette comes out of the pixel stream ahead of the literals, so 1024 bytes must go by
    // before 0xAA is reached.
    f1[kCinePixels].assign(1024, 9);
    f1[kCinePixels].push_back(0xAA);
    f1[kCinePixels].push_back(0xBB);
    folder.Write("Clip.w7v", BuildFilmFromStreams(4, 2, 10, 2, {f0, f1}, "Clip.w7v"));
    std::vector<Bytes> frames;
    ASSERT_EQ(DecodeAll("Clip.w7v", &frames), "");
    EXPECT_EQ(frames[0], (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Row 1 is the two literals followed by columns 1 and 2 of the old row 0, which hold 2 and 3.
    EXPECT_EQ(frames[1], (Bytes{1, 2, 3, 4, 0xAA, 0xBB, 2, 3}));
}

// Runs of length 0 (a literal or a block copy whose 16-bit length is 0) copy
// nothing, also when the film's pixel stream has no buffer at all. The first
// operation byte of a frame says whether a palette follows.
TEST(CinematicReader, ZeroLengthRunsCopyNothing) {
    struct Case {
        const char* what;
        Bytes ops, columns, rows, pixels;
        // Sets the pixel stream's buffer size in the header to 0. Clearing the low byte alone is
        // enough while the size is below 256.
        bool no_pixel_buffer;
        // Pixels that no run writes are expected as 0, because the picture before the first frame
        // counts as all zeros.
        Bytes frame;
    };
    const Case cases[] = {
        {"empty literal, no pixel buffer", {0, 0, 0, 0, 0x81, 4, 0, 0x80, 0x80}, {0, 0}, {127}, {}, true, Bytes(8, 0)},
        {"empty literal between two", {0, 2, 0, 0, 0, 2, 0x80, 0x80}, {}, {}, {1, 2, 3, 4}, false,
         {1, 2, 3, 4, 0, 0, 0, 0}},
        {"empty block copy", {0, 0x81, 0, 0, 4, 0x80, 0x80}, {3, 0}, {127}, {1, 2, 3, 4}, false,
         {1, 2, 3, 4, 0, 0, 0, 0}},
    };
    ScopedWorkFolder folder("cine_zero_runs");
    for (const Case& c : cases) {
        FilmStreams s;
        s[kCineOps] = c.ops;
        s[kCineColumns] = c.columns;
        s[kCineRows] = c.rows;
        s[kCinePixels] = c.pixels;
        Bytes film = RawFilm(s);
        // The writer gives every stream a buffer of a byte at least; a film
        // that never uses a stream may name a buffer of 0 bytes.
        if (c.no_pixel_buffer) film[offsetof(CinematicHeader, stream_sizes) + 4 * kCinePixels] = 0;
        folder.Write("Clip.w7v", film);
        std::vector<Bytes> frames;
        ASSERT_EQ(DecodeAll("Clip.w7v", &frames), "") << c.what;
        // at() throws if no frame was decoded, where plain indexing would read outside the vector.
        EXPECT_EQ(frames.at(0), c.frame) << c.what;
    }
}

// One way to spoil a film. run is a plain function pointer, so the lambdas capture nothing and get
// the folder as an argument; each returns the fatal message, or "" if the film decoded after all.
struct Damage {
    const char* what;
    std::string (*run)(ScopedWorkFolder& folder);
};

// The sound film each damage starts from: row 0 is four literals, row 1 is kept. A damage changes
// as little as it can, so that just one check can be the cause of the failure.
FilmStreams GoodFrame() {
    FilmStreams s;
    s[kCineOps] = {0, 4, 0x80, 0x80};
    s[kCinePixels] = {1, 2, 3, 4};
    return s;
}

std::string WriteAndDecode(ScopedWorkFolder& folder, const Bytes& film) {
    folder.Write("Clip.w7v", film);
    return DecodeAll("Clip.w7v");
}

// The renamed film carries Other.w7v inside but is still written as Clip.w7v, so the stored name
// and the file name disagree.
const Damage kDamages[] = {
    {"renamed file", [](ScopedWorkFolder& f) { return WriteAndDecode(f, RawFilm(GoodFrame(), "Other.w7v")); }},
    {"bad signature",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         film[0] = 'X';
         return WriteAndDecode(f, film);
     }},
    {"short header",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         // 30 bytes end inside the header, before the first chunk.
         film.resize(30);
         return WriteAndDecode(f, film);
     }},
    {"chunk longer than the header's largest",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         // Lowers the header's largest chunk size to 2, low byte first. The chunk itself stays as
         // built and now exceeds it.
         film[48] = 2, film[49] = film[50] = film[51] = 0;
         return WriteAndDecode(f, film);
     }},
    {"chunk longer than the rest of the file",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         // The chunk's stated length is left alone, so its last three bytes would lie past the end
         // of the file.
         film.resize(film.size() - 3);
         return WriteAndDecode(f, film);
     }},
    {"stream that does not inflate",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         film[52 + 4] ^= 0xFF; // the zlib header of stream 0
         return WriteAndDecode(f, film);
     }},
    {"stream that runs short",
     [](ScopedWorkFolder& f) {
         FilmStreams s = GoodFrame();
         // The operations still ask for four literals, but the stream inflates to two bytes.
         s[kCinePixels] = {1, 2};
         return WriteAndDecode(f, RawFilm(s));
     }},
    {"literal run past the row end",
     [](ScopedWorkFolder& f) {
         FilmStreams s = GoodFrame();
         s[kCineOps] = {0, 5, 0x80, 0x80};
         // Five pixels are supplied for the run of 5, so the row width of 4 is the only limit
         // broken.
         s[kCinePixels] = {1, 2, 3, 4, 5};
         return WriteAndDecode(f, RawFilm(s));
     }},
    {"block copy past the row end",
     [](ScopedWorkFolder& f) {
         FilmStreams s = GoodFrame();
         // Two literals and a copy of 3 reach column 5 in a row of 4. The source, columns 0 to 2
         // of the same row, is inside the frame, so only the destination overruns.
         s[kCineOps] = {0, 2, 0x81, 3, 0, 0x80, 0x80};
         s[kCineColumns] = {0, 0};
         s[kCineRows] = {127};
         s[kCinePixels] = {1, 2};
         return WriteAndDecode(f, RawFilm(s));
     }},
    {"block copy from outside the previous frame",
     [](ScopedWorkFolder& f) {
         FilmStreams s = GoodFrame();
         s[kCineOps] = {0, 0x81, 4, 0, 0x80, 0x80};
         s[kCineColumns] = {0, 0};
         // 129 - 127 is two rows down, so row 0 would copy from row 2 of a frame that has rows 0
         // and 1.
         s[kCineRows] = {129};
         return WriteAndDecode(f, RawFilm(s));
     }},
    {"frame size beyond the limit",
     [](ScopedWorkFolder& f) {
         Bytes film = RawFilm(GoodFrame());
         // A high byte of the field, so the width of 4 becomes far larger than a film may have.
         film[18] = 0xFF; // width
         return WriteAndDecode(f, film);
     }},
};

TEST(CinematicReader, DamagedFilmsAreCorrupt) {
    ScopedWorkFolder folder("cine_damaged");
    // The undamaged film must decode first; without this a fault in GoodFrame would make every
    // damage below seem to be caught.
    ASSERT_EQ(WriteAndDecode(folder, RawFilm(GoodFrame())), "");
    for (const Damage& d : kDamages) {
        const std::string message = d.run(folder);
        // rfind with position 0 can match only at the start, so 0 means the message begins with
        // kCorrupt.
        EXPECT_EQ(message.rfind(kCorrupt, 0), 0u) << d.what << ": " << message;
        EXPECT_NE(message.find("reinstall"), std::string::npos) << d.what;
    }
}

// Keeps every presented frame.
class AllFramesPresenter : public RecordingPresenter {
public:
    bool Present(const HostFrame& frame) override {
        // The base class goes first, as it fills the last_ fields copied below.
        const bool ok = RecordingPresenter::Present(frame);
        frames.push_back({last_width, last_height, last_pixels});
        return ok;
    }
    struct Shown {
        uint32_t width, height;
        std::vector<uint32_t> pixels;
    };
    std::vector<Shown> frames;
};

// Stands outside the fixture because the time source lambda captures nothing. It is not reset
// between tests, so the clock only moves on.
uint32_t fake_now = 0;

class CinematicPlayer : public GameDisplayTest {
protected:
    void SetUp() override {
        GameDisplayTest::SetUp();
        HostSetPresenter(&all_);
        // Each reading moves the clock by 7, so a wait for a later time ends after a few readings
        // without real time passing.
        HostSetTimeSource([] { return fake_now += 7; });
        SetCinematicTimingResult(60);
        quit_requested = 0;
    }
    void TearDown() override {
        HostSetTimeSource(nullptr);
        // Takes back the fixture's 60, or the 24 a test set, so that it does not reach other
        // tests.
        SetCinematicTimingResult(0);
        GameDisplayTest::TearDown();
    }
    AllFramesPresenter all_;
};

// Packs a palette entry as opaque 0xAARRGGBB, the form the presented pixels have. With seed 2,
// index 1 is (1, 254, 2) and gives 0xFF01FE02.
uint32_t Colour(const Image8& image, uint8_t index) {
    return 0xFF000000u | uint32_t(image.palette[index][0]) << 16 | uint32_t(image.palette[index][1]) << 8 |
           image.palette[index][2];
}

TEST_F(CinematicPlayer, PresentedFramesEqualTheSourceImages) {
    ScopedWorkFolder folder("cine_play");
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    std::vector<Image8> sources;
    for (int f = 0; f < 4; ++f) sources.push_back(MakeFrame(320, 200, f + 2));
    Bytes film;
    std::string error;
    ASSERT_TRUE(BuildFilm(sources, 20, "Clip.w7v", &film, &error)) << error;
    folder.Write("Clip.w7v", film);

    EXPECT_TRUE(PlayCinematic("Clip", true, false));

    // Counts the source frames found so far. Presented frames that match nothing, such as repeats,
    // are passed over, but the sources must turn up in order.
    size_t next = 0;
    for (const auto& shown : all_.frames) {
        if (next == sources.size()) break;
        const Image8& src = sources[next];
        // Pictures presented in another mode, such as the 640 x 480 one set above, are not film
        // frames.
        if (shown.width != src.width || shown.height != src.height) continue;
        bool same = true;
        for (size_t p = 0; p < src.pixels.size() && same; ++p) same = shown.pixels[p] == Colour(src, src.pixels[p]);
        if (same) ++next;
    }
    EXPECT_EQ(next, sources.size()) << "source frames seen in order";
    // The mode before the film is back.
    EXPECT_EQ(current_video_mode.width, 640u);
    EXPECT_EQ(cinematic_playing, 0);
}

TEST_F(CinematicPlayer, MissingFilmIsFatalUnlessItIsTheDistributorsLogo) {
    ScopedWorkFolder folder("cine_missing");
    // The folder is empty, so both films are missing; the name alone decides between a plain 0 and
    // a fatal end.
    EXPECT_EQ(RunCinematicFile("K5Logo.w7v", nullptr, false, 0), 0);
    EXPECT_EQ(CatchFatal([] { RunCinematicFile("Gone.w7v", nullptr, false, 0); })
                  .rfind("Can't open animation file \"Gone.w7v\"", 0),
              0u);
}

TEST_F(CinematicPlayer, SlowTimingResultChoosesTheLowResolutionFilm) {
    ScopedWorkFolder folder("cine_lowres");
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    Bytes film, low;
    std::string error;
    ASSERT_TRUE(BuildFilm({MakeFrame(320, 200, 3)}, 5, "Intro.w7v", &film, &error));
    // The low-resolution film is found by putting "lq" after the base name, so Intro leads to
    // Introlq.w7v.
    ASSERT_TRUE(BuildFilm({MakeFrame(320, 200, 4)}, 5, "Introlq.w7v", &low, &error));
    folder.Write("Intro.w7v", film);
    folder.Write("Introlq.w7v", low);
    // Replaces the 60 from SetUp and has to come before the play, which picks the film by it.
    SetCinematicTimingResult(24);
    // Drops lines logged earlier, so the match below can come only from this play.
    video_lines.clear();
    EXPECT_TRUE(PlayCinematic("Intro", true, false));
    EXPECT_TRUE(Logged("ANIM: Benchmarked achievable framerate as 24 FPS, using low-res animations"));
    EXPECT_EQ(screen_fill_colour, 255);
}

} // namespace
