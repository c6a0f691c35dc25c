// Save games until they exist: nothing is written or read.
#include "frontend/screens.h"

int32_t f_savegame_save(int32_t) { return -1; }
int32_t f_savegame_load(int32_t) { return -1; }
void RestoreReturnSnapshot() {}
