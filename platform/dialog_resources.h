// The program's dialog resources, found by number.
#pragma once
#include <cstdint>

struct HostDialogTemplate;

// The dialog resource of a number, or null.
const HostDialogTemplate* FindDialogResource(uint32_t id);
