// Scenarios of player and enemy shots, bombs, TNT.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kShotFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
