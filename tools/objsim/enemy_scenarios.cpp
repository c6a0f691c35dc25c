// Scenarios of the walking enemies.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kEnemyFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
