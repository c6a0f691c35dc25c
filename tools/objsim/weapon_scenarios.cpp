// Scenarios of weapons and firing.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kWeaponFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
