// Save games until they exist: no preview, no load/save screen.
#include "game/game.h"

void WriteSavePreview() {}
void SaveLoadMenu() {}
