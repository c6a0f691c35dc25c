// The steps every boss shares: the invisible wait for a player to reach the
// boss area, the HUD's boss bars and the defeat sequence that shows the level
// text and ends the level. Each boss procedure calls them in its own switch:
// the state step first, then UpdateBossBar.
#pragma once
#include <cstdint>

// The message kind of the level text a beaten boss shows.
constexpr int32_t kBossLevelTextMessage = 6;
// How long the level text stays up (a negative age counts up to 0).
constexpr int32_t kBossLevelTextAge = -420;

// Players in the game (`active`) who have touched a boss-activation tile (`boss`).
int CountPlayersInPlay();

// The waiting start (state 0) of a boss that waits for the players: while no
// player in the game has reached the boss area it does nothing and is not
// drawn (false); otherwise the state becomes STATE_BOSS_WAIT, handled from the
// next tick on (true).
bool BossStart(int slot);

// After the state step: every active player's boss bar shows this boss, or,
// once it is beaten (STATE_DONE), a shown bar starts to slide away (-1).
void UpdateBossBar(int slot);

// The STATE_DONE step of a beaten boss (not drawn): the level text for every
// active player, the wait (shortened by a fire press after its first 280
// ticks) and then, unless another boss already did, the next level's name and
// the start of the level end with `end_mode` (1; the scripted master uses 2).
// text_offset is the bit offset of the 4-bit event parameter naming the text.
void BossDefeatSequence(int slot, int text_offset, int32_t end_mode = 1);

// The parts of the defeat sequence for bosses that take the text elsewhere:
// posts level text `text` to every active player...
void PostBossLevelText(int32_t text);
// ...and steps 2 to 5 of the wait (counter 1 on), without the posting step.
void BossDefeatWait(int slot, int32_t end_mode = 1);

// The level header's next-level name into current_level_file: at most 31
// bytes and a NUL, and only a bare file name (anything naming a folder or a
// drive leaves the name empty), since a downloaded level must not steer a path.
void CopyNextLevelName();
