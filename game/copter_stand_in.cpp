// Stand-in for the copter's state notice until the copter itself is built:
// nothing is sent.
#include "objects/objects.h"

void SendCopterState(int) {}
