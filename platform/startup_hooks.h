// Steps of the start-up and shut-down that belong to the window, display,
// dialog, settings, Spy window, splash and sound code, as the start-up, the
// message pump and the fatal path call them; each is declared beside its file.
#pragma once

#include "platform/display/display.h"
#include "platform/joysticks.h"
#include "platform/keyboard.h"
#include "platform/main_window.h"
#include "platform/menu_bar.h"
#include "platform/splash_window.h"
#include "platform/spy_window.h"
