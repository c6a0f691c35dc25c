// Scenarios of the level machinery.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kMachineryFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
