// Scenarios of pickups, containers, springs, checkpoints, signs, pushable blocks.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kPickupFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
