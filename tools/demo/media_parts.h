// The pieces WriteDemoMedia puts together: the data library's resources, the
// tune and the films.
#pragma once
#include <string>
#include <vector>

#include "tools/demo/media_art.h"
#include "tools/writer.h"

namespace demo_media {

// Every resource of "Data.w7d", with the second names of the logo screen's three.
void BuildLibraryResources(std::vector<LibraryResource>* resources, std::vector<LibraryAlias>* aliases);

// The logo screen's data: its palette (built as the screen builds it), the
// balls that fly into the logo and the sphere maps and span tables they are
// drawn from.
void LogoScreenPalette(uint8_t out[256][4]);
Bytes LogoBalls();
Bytes BallsDump();

// The nearest-colour cache of a palette, computed by the game's own matcher.
Bytes ColourLut(const uint8_t palette[256][4]);

// The demo tune, a ".w7b" file.
bool BuildDemoTune(Bytes* out, std::string* error);
// The main menu's tune "MENU" and the credits' "Order".
bool BuildMenuTune(Bytes* out, std::string* error);
bool BuildOrderTune(Bytes* out, std::string* error);

// The films, as (file name, bytes); and a film's cue list resource.
struct FilmFile {
    std::string name;
    Bytes bytes;
};
bool BuildFilms(std::vector<FilmFile>* out, std::string* error);
// The short "ENDING" film after the last episode, at a frame size.
std::vector<Image8> EndingFrames(int width, int height);
constexpr uint16_t kEndingMsPerFrame = 90;
Bytes FilmCueList(const std::string& film);

// The intro's landscape, also the title picture: sun runs 0..1 as it rises,
// hero_x / hero_y place the hopping hero (hero_x < -1 hides it).
struct Landscape {
    double sun = 1;
    double hero_x = -2, hero_y = 0;
    int star_phase = 0;
};
// Draws landscapes of one size; the sky and the hills are drawn once.
class LandscapePainter {
public:
    LandscapePainter(int width, int height);
    void Draw(Canvas& canvas, const Landscape& scene) const;

private:
    Canvas sky_;
    Canvas hills_; // 0 where the sky shows through
};
// The title text and its size for a frame width.
extern const char kGameTitle[];
Canvas GameTitle(int frame_width);

} // namespace demo_media
