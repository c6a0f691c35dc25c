// Steps of the start-up and shut-down that belong to the window, display,
// dialog, settings, Spy window, splash and sound code, as the start-up, the
// message pump and the fatal path call them; each lives in its topic's file.
#pragma once
#include <cstdint>

// Splash window.
void f_create_splash();
void DestroySplash();
bool SplashWindowExists();
// Main window, keyboard hook, joysticks (main_window.cpp, keyboard.cpp, joysticks.cpp).
bool CheckDisplayDepth();          // false: fewer than 8 bits per pixel
bool f_setup_kbd_hook();
void f_remove_kbd_hook();
void InitIdleDeadlines();
void RegisterWindowClassesAndMenu();
bool CreateMainWindow();
void HideMainWindow();
void StoreMainWindowPlacement();
void DestroyMainWindowAndMenu();
void ClearJoystickStates();
void ComputeFrameSize();
void FitWindowToFrame();
// Menu bar. BuildMenuBar fills and shows it (windowed style, and each time a
// menu opens), RemoveMenuBar takes it off (full-screen style); MenuBarHeight
// is the height it takes above the frame when shown; HandleMenuCommand runs a
// WM_COMMAND of it.
void DestroyMainMenuItems();
void BuildMenuBar();
void RemoveMenuBar();
int32_t MenuBarHeight();
intptr_t HandleMenuCommand(uintptr_t wParam, intptr_t lParam);
// Display suspension and painting, as the window procedure and the pump call
// them (platform/display/display.h): display_state_flags has kDisplaySuspending
// and kDisplayRestoring set while the display is given up or taken back.
extern uint8_t display_state_flags;
void PaintDisplayWindow();
void MinimiseDisplay(bool wait_for_restore);
void WaitWhileMinimised();
void HandleDisplaySwitch();
int IsPrimarySurfaceLost();
// Display (platform/display/display.h).
int GetDisplayKind();              // 0 none, 4 DIB window, 5 full screen
void DetectDisplay();
void CloseDisplay(bool resize);
void ShutdownDisplay();
// The bytes kind, exclusive, displaySurfaces and workSurfaces of the last
// display request, as one little-endian word (stored as "Last VideoMode").
uint32_t ActiveModeRequestBytes();
// Spy window.
void StartSpyWindow();
void SaveSpyWindowPlacement();
bool SpyWindowExists();
void CloseSpyWindowMessage();
void CloseSpyWindow();
