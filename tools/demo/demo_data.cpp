/*
 * Runs the set's writers in order, stopping at the first failure; macros come last because they
 * play written levels.
 */
#include "tools/demo/demo_data.h"

#include "tools/demo/demo_macros.h"

bool WriteDemoDataSet(const std::string& folder, std::string* error) {
    return WriteDemoWorld(folder, error) && WriteDemoMedia(folder, error) && WriteDemoAnimations(folder, error) &&
           WriteDemoTexts(folder, error) && WriteDemoEpisodes(folder, error) && WriteDemoMacros(folder, error);
}
