// The object array: spawning, removing and the per-tick pass over the
// objects, and the checked lookups of ids read from object words.
#pragma once
#include <cstdint>

#include "game/records.h"

constexpr int32_t OBJECT_SLOTS_SINGLE_PLAYER = 512;
constexpr int32_t OBJECT_SLOTS_OTHER_MODES = 2560;

extern GameObject* objects;        // object_capacity records; slot 0 is never used
extern uint16_t* object_net_ids;   // one network id per slot, 0 outside network games
extern int32_t object_capacity;
extern int32_t object_high_water;  // 1 + the highest slot that may be live
extern int32_t object_free_hint;   // where the next free-slot search starts

// Takes the array for the level being set up from pool 0 (capacity by game_mode),
// zeroed, with the hint and the high-water mark at 1.
void AllocateObjectArray();
// Copies the template of type into a free slot at (x, y) with the creator;
// returns the slot, or 0 when the array is full or the type is not 0..255.
int SpawnObject(int32_t x, int32_t y, int type, int32_t creator);
void RemoveObject(int slot);
// The common work of one live object before its behaviour runs.
void ObjectPreUpdate(int slot);
// The per-tick pass over the objects, in slot order.
void UpdateAllObjects();
// Removes every object after one last run of its behaviour in STATE_DEACTIVATE,
// lets every event spawn again and clears the trigger states.
void DeactivateAllObjects();

// Steps of the pre-update that belong to their own topics. Each points at the
// named procedure below; tests may point them at fakes.
struct ObjectPreUpdateSteps {
    void (*check_shot_contacts)(int slot);
    void (*check_object_player_contact)(int slot);
    void (*apply_conveyor_belts)(int slot);
};
extern ObjectPreUpdateSteps object_pre_update_steps;
void CheckShotContacts(int slot);
void CheckObjectPlayerContact(int slot);
// Moves an object standing above a conveyor tile along the belt.
void ApplyConveyorBelts(int slot);

// Ids read from object words: creator, special and aux words come from save
// games and level parameters, so every id is checked before it is followed.
// The player record of an id 0x8000 + n with n below 32; nullptr for anything else.
Player* PlayerFromId(int32_t id);
// The record in slot 1..object_capacity - 1 (a freed slot is read as it lies);
// nullptr for anything else.
GameObject* ObjectFromSlot(int32_t slot);
