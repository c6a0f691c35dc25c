// The splash window shown while the game starts.
#pragma once

void f_create_splash();
void DestroySplash();
bool SplashWindowExists();
