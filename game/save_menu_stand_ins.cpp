// Save games until they exist: no preview, and the load/save screen's
// request is dropped.
#include "game/game.h"

void WriteSavePreview() {}
void SaveLoadMenu() {
    if (pending_save_load == 1) pending_save_load = 0;
    save_menu_request = 0;
}
