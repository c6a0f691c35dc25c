// High scores and the credits until they exist: nothing shown, nothing kept.
#include "frontend/screens.h"

void LoadHighScores() {}
void ShowHighScores() {}
void EnterHighScore() {}
void ShowCreditsScreen(int32_t, int32_t, int32_t, int32_t) {}
