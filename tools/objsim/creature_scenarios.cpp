// Scenarios of the other creatures.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kCreatureFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
