// Services of the front end that the platform layer and the renderer call.
#pragma once

// The whole game: menus, play sequence and the orderly end.
void MainProg();
