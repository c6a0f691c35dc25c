// Steps of the start-up and shut-down that belong to the window, display,
// dialog, settings, Spy window, splash and sound code. Each has a stand-in in
// startup_hooks.cpp until its own file replaces it.
#pragma once
#include <cstdint>

// Splash window.
void f_create_splash();
void DestroySplash();
// Main window, keyboard hook, joysticks.
bool CheckDisplayDepth();          // false: fewer than 8 bits per pixel
bool f_setup_kbd_hook();
void f_remove_kbd_hook();
void InitIdleDeadlines();
void RegisterWindowClassesAndMenu();
bool CreateMainWindow();
void HideMainWindow();
void StoreMainWindowPlacement();
void DestroyMainMenuItems();
void DestroyMainWindowAndMenu();
void ClearJoystickStates();
void ComputeFrameSize();
void FitWindowToFrame();
void BuildMenuBar();
// Display (platform/display/display.h).
int GetDisplayKind();              // 0 none, 4 DIB window, 5 full screen
void DetectDisplay();
void CloseDisplay(bool resize);
void ShutdownDisplay();
// The bytes kind, exclusive, displaySurfaces and workSurfaces of the last
// display request, as one little-endian word (stored as "Last VideoMode").
uint32_t ActiveModeRequestBytes();
// Dialogs.
void ShowInternalErrorDialog(const char* message);
void ShowCommandLineHelp();
void ShowRegistryErrorDialog();
// Spy window.
void StartSpyWindow();
void SaveSpyWindowPlacement();
bool SpyWindowExists();
void CloseSpyWindowMessage();
void CloseSpyWindow();
// Sound layer.
void f_init_sound();
void f_close_sound();
