// The demo animation library "Anims.w7a": all 109 sets, drawn and
// synthesized by code (tools/demo/anims_*.cpp).
#include <filesystem>
#include <memory>

#include "resources/resources.h"
#include "tools/demo/set_plans.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/demo_data.h"

namespace {

// Builds the demo animation library in memory and writes it to a folder. The plan table picks an
// art builder for each set number, and the set's synthesized samples are attached afterwards. The
// finished collection is checked against the same plans before it is packed into bytes. A failed
// check or a failed packing returns false through the callers, so no file is written in those
// cases.
AnimSetSource BuildSet(int set) {
    using namespace demo_anims;
    switch (kSetPlans[set].art) {
    case SetArt::kSoundsOnly: return AnimSetSource{};
    case SetArt::kFont: return BuildFontSet();
    case SetArt::kMenuFont: return BuildMenuFontSet();
    case SetArt::kMenu: return BuildMenuSet();
    case SetArt::kContinue: return BuildContinueSet();
    case SetArt::kFaces: return BuildFacesSet();
    case SetArt::kHero: return BuildHeroSet(set);
    case SetArt::kHeroExtra: return BuildHeroExtraSet();
    case SetArt::kFrog: return BuildFrogSet();
    case SetArt::kBird: return BuildBirdSet(set);
    case SetArt::kAmmo: return BuildAmmoSet();
    case SetArt::kPickups: return BuildPickupsSet();
    case SetArt::kCreature: return BuildCreatureSet(set);
    case SetArt::kThing: return BuildThingSet(set);
    }
    return AnimSetSource{};
}

} // namespace

bool demo_anims::BuildDemoAnimationLibrary(Bytes* out, std::string* error) {
    auto source = std::make_unique<AnimLibrarySource>();
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        source->sets[set] = BuildSet(set);
        // Has to follow the line above, which replaces the whole set and would wipe samples stored
        // earlier. A sounds-only set gets its entire content here.
        source->sets[set].samples = demo_anims::BuildSetSamples(set);
    }
    // A set that misses what the game indexes fails the build here, not in play.
    if (!demo_anims::CheckSetsAgainstPlans(source->sets, error)) return false;
    return BuildAnimationLibrary(*source, out, error);
}

bool WriteDemoAnimations(const std::string& folder, std::string* error) {
    Bytes library;
    if (!demo_anims::BuildDemoAnimationLibrary(&library, error)) return false;
    return WriteFileBytes((std::filesystem::path(folder) / kAnimLibraryName).string(), library, error);
}
