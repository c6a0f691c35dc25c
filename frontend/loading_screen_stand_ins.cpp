// The loading screen until the play sequence brings it. Weak, so that the
// real screen replaces them wherever it is linked in.
#include "frontend/screens.h"

__attribute__((weak)) void ShowLoadingScreen(int32_t) {}
__attribute__((weak)) void EndLoadingScreen() {}
