// Scenarios of the flying enemies and the copter.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kFlyerFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
