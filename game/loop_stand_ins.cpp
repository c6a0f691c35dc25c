// The players' tick and view steps of the game loop whose topics are not
// built yet; each topic replaces its own procedures here when it lands.
#include "game/game.h"

// Player messages, player sprites and the in-game view.
void ResetPlayerMessages(int) {}
void f_ingame_upd_char_anim(int) {}
void f_ingame_draw(int) {}
void DrawSplitDividers() {}
void DrawConfirmPrompt() {}
