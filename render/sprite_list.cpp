// The per-frame sprite list: the last tick of a batch queues every visible
// frame here, already placed in each local view (game/local_views.h), and
// the view drawing draws them after their tile layer.
#include "render/sine_table.h"
#include "render/sprite_list.h"

SpriteListEntry sprite_list[kSpriteListSize];
int32_t sprite_count;
int32_t layer_has_sprites[8];

void ClearSpriteList() {
    for (int32_t& flag : layer_has_sprites) flag = 0;
    sprite_count = 0;
}

SpriteListEntry* TakeSpriteListEntry() {
    if (sprite_count >= kSpriteListSize) return nullptr;
    return &sprite_list[sprite_count++];
}
