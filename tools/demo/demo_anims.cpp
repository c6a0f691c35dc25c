// The demo animation library "Anims.w7a": all 109 sets, drawn and
// synthesized by code (tools/demo/anims_*.cpp).
#include <filesystem>
#include <memory>

#include "resources/resources.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/demo_data.h"

namespace {

enum : int {
    kFont = 45, kMenuFont = 61, kMenu = 60, kFaces = 38, kPell = 54, kRusk = 85, kRusk2 = 86, kFrog = 46,
    kBird = 8, kChuck = 21, kAmmo = 0, kPickups = 67, kContinue = 23,
};

AnimSetSource BuildSet(int set) {
    using namespace demo_anims;
    switch (set) {
    case kFont: return BuildFontSet();
    case kMenuFont: return BuildMenuFontSet();
    case kMenu: return BuildMenuSet();
    case kContinue: return BuildContinueSet();
    case kFaces: return BuildFacesSet();
    case kPell: case kRusk: return BuildHeroSet(set);
    case kRusk2: return BuildHeroExtraSet();
    case kFrog: return BuildFrogSet();
    case kBird: case kChuck: return BuildBirdSet(set);
    case kAmmo: return BuildAmmoSet();
    case kPickups: return BuildPickupsSet();
    default: return IsCreatureSet(set) ? BuildCreatureSet(set) : BuildThingSet(set);
    }
}

} // namespace

bool demo_anims::BuildDemoAnimationLibrary(Bytes* out, std::string* error) {
    auto source = std::make_unique<AnimLibrarySource>();
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        source->sets[set] = BuildSet(set);
        source->sets[set].samples = demo_anims::BuildSetSamples(set);
    }
    return BuildAnimationLibrary(*source, out, error);
}

bool WriteDemoAnimations(const std::string& folder, std::string* error) {
    Bytes library;
    if (!demo_anims::BuildDemoAnimationLibrary(&library, error)) return false;
    return WriteFileBytes((std::filesystem::path(folder) / kAnimLibraryName).string(), library, error);
}
