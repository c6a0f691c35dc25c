// Services of the platform layer: start-up and shut-down, log and fatal
// errors, memory, file objects, clock and random table, message pump,
// windows, dialogs and input. Each topic's header lies beside its file;
// this one gathers them for the code that uses many.
#pragma once

#include "platform/caption.h"
#include "platform/clock.h"
#include "platform/crash_report.h"
#include "platform/dialog_resources.h"
#include "platform/dialogs.h"
#include "platform/file_folders.h"
#include "platform/file_objects.h"
#include "platform/joysticks.h"
#include "platform/keyboard.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/memory.h"
#include "platform/menu_bar.h"
#include "platform/message_pump.h"
#include "platform/platform_dialogs.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/sound_properties.h"
#include "platform/startup.h"
#include "platform/test_mode.h"
