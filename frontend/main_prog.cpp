#include "frontend/frontend.h"
#include "platform/platform.h"

// The game flow comes later; for now the program starts, pumps once and ends.
void MainProg() { f_msg_cb_handler1(); }
