// The renderer's calls into the tiers above it.
#include "game/local_views.h"
#include "render/text_draw.h"
#include "render/viewports.h"

VideoModeHooks video_mode_hooks = {LayoutViewports};
WorldTextHooks world_text_hooks = {SubmitSprite};
