// Services of the front end that the platform layer and the renderer call.
#pragma once

// The whole game: menus, play sequence and the orderly end.
void MainProg();

// Reads the game options left on the command line once at start-up and ends
// with the single-instance lock.
void ParseCommandLine();
