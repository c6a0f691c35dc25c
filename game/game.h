// The gameplay core's topic headers in one list, for code written against the
// one header it once had. No file of the game includes it: include the topic
// headers a file uses instead.
#pragma once

#include "game/game_constants.h"
#include "game/network_game.h"
#include "game/records.h"
#include "game/anim_frames.h"
#include "game/camera.h"
#include "game/chat_commands.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_services.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/input_macros.h"
#include "game/level_setup.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_range.h"
#include "game/object_type_table.h"
#include "game/player_input.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "render/view_effects.h"
