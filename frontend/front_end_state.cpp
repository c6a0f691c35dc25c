// State the play sequence and the menus share.
#include "frontend/screens.h"
#include "platform/platform.h"

int32_t session_active = 0;
int32_t episode_index = 0;
