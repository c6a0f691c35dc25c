// Scenarios of the level devices.
#include "tools/objsim/scenarios.h"

namespace objsim {

const ScenarioFamily kDeviceFamily = {nullptr, 0, nullptr, 0};

} // namespace objsim
