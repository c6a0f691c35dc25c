// The demo data set: every file the game reads, drawn, synthesized and
// written by our own code, deterministically (the same bytes on every run).
#pragma once
#include <cstdint>
#include <string>

// File names of the set, relative to its folder.
constexpr const char* kDemoTilesetFile = "Demo.w7t";
// The demo levels, chained by their exits from Demo1 to Demo7 and back, then
// the levels the mode menu starts for battle, race, treasure hunt and
// capture the flag.
constexpr const char* kDemoLevelFiles[] = {"Demo1.w7l", "Demo2.w7l",   "Demo3.w7l", "Demo4.w7l",
                                           "Demo5.w7l", "Demo6.w7l",   "Demo7.w7l", "BATTLE1.W7L",
                                           "RACE1.W7L", "TREASUR1.W7L", "CAPTURE1.W7L"};
constexpr int kDemoLevelCount = sizeof kDemoLevelFiles / sizeof kDemoLevelFiles[0];
constexpr const char* kDemoMusicFile = "Demo.w7b";
// The front end's tunes, as LoadMusic looks for them.
constexpr const char* kDemoMenuMusicFile = "MENU.w7b";
constexpr const char* kDemoOrderMusicFile = "Order.w7b";

// The two playable demo episodes' levels (the meadow's, then the castle's).
constexpr const char* kDemoEpisodeLevels[] = {"EPMEAD.W7L", "EPCAST.W7L"};

// Writes the whole set into folder (which must exist), last the attract
// cycle's demos recorded on its levels (tools/demo/demo_macros.h).
bool WriteDemoDataSet(const std::string& folder, std::string* error);

// The parts, each writing its own files into folder.
bool WriteDemoWorld(const std::string& folder, std::string* error);      // tileset and levels
bool WriteDemoMedia(const std::string& folder, std::string* error);      // Data.w7d, music, films
bool WriteDemoAnimations(const std::string& folder, std::string* error); // Anims.w7a
bool WriteDemoTexts(const std::string& folder, std::string* error);      // the .W7S language files
bool WriteDemoEpisodes(const std::string& folder, std::string* error);   // the .w7e files and their levels
