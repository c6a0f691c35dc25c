// Stand-in for the message console until the network game brings it: the
// line goes to the log, so a capture or a taken flag still leaves a trace.
#include "game/contacts.h"
#include "platform/platform.h"

void ConsoleAddLine(const char* text) { f_log_msg("Console: %s", text ? text : ""); }
