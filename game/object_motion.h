// Overlap and motion helpers shared by the object and player code.
#pragma once
#include <cstdint>

#include "game/records.h"

// What the overlap test reads of an object or a player: both records start alike.
struct SpriteView {
    int32_t x, y, frame;
    int8_t direction;
    SpriteView(const GameObject& o) : x(o.x), y(o.y), frame(o.frame), direction(o.direction) {}
    SpriteView(const Player& p) : x(p.x), y(p.y), frame(p.frame), direction(p.direction) {}
};
// Pixels where both current frames' masks are set, counting up to 8.
int SpritesOverlap(const SpriteView& a, const SpriteView& b);
// The screen box in which the overlap test places the sprite; false when its
// frame has no mask or size, so that it overlaps nothing.
bool SpriteBox(const SpriteView& v, int32_t* left, int32_t* top, int32_t* width, int32_t* height);
// Sets off the spring the bouncing object lands on; its slot, or 0.
int TriggerSpringAt(int bouncer, int32_t x, int32_t y);
// Players riding the object stop riding it.
void ReleaseRiders(int slot);
// Players standing on or riding the object are let go, and it stops.
void ReleaseRidersAndStop(int slot);
// Players push against and stand on the object; returns the players pushing
// it rightwards minus those pushing it leftwards.
int CarryPlayersOnObject(int slot);
// Checks a container's proposed position (*nx, *ny, both written back) against
// walls and other containers and sets its state by the floor below.
void ResolveContainerMove(int slot, int32_t* nx, int32_t* ny);
// Moves a container 0.375 px in direction -1 or 1 unless something blocks it;
// returns the step taken.
int32_t PushObjectSideways(int slot, int direction);
// A one-shot effect object (type 23) showing the animation; its slot or 0.
int SpawnEffect(int32_t x, int32_t y, int32_t anim);
// An object of the type at the object's gun spot, made by the object; its slot or 0.
int SpawnAtGunSpot(int slot, int type);
// Queues the muzzle flash at the player's gun spot.
void DrawMuzzleFlash(int player);
