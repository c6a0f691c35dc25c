// The tables of calls by which the game and object code reach the tiers
// above them, as the program fills them (program/game_calls.cpp); tests that
// point entries elsewhere put these back.
#pragma once

#include "game/chat_commands.h"
#include "game/game_loop.h"
#include "game/weapons.h"
#include "objects/shots.h"

GameLoopCalls DefaultGameLoopCalls();
PlayerInputCalls DefaultPlayerInputCalls();
WeaponCalls DefaultWeaponCalls();
ShotServiceCalls DefaultShotServiceCalls();
