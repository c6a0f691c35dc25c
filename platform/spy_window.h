// The Spy window: the line queue any thread fills,
// the colours by prefix, a look at the list, and its start and end steps.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Lines handed over by the log, on their way to the list on the main thread.
// Push copies the line and never waits for anything but the queue's own
// short lock; a full queue drops the line (and counts it) rather than hold
// up the logging thread.
class SpyLineQueue {
public:
    explicit SpyLineQueue(size_t limit) : limit_(limit) {}
    // False when the line was dropped.
    bool Push(const char* line);
    // Moves every waiting line, in the order pushed, to the end of out, and
    // returns how many were dropped since the last call.
    uint32_t TakeAll(std::vector<std::string>* out);
    // Lines pushed since the count last restarted: those in the list and those on their way.
    int32_t Count();
    // "Clear Log": the count starts again from the lines still on their way.
    int32_t RestartCount();
    void Clear();

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    size_t limit_;
    uint32_t dropped_ = 0;
    int32_t count_ = 0;
};

// The list's colour of a line, by its first four characters (0x00BBGGRR).
uint32_t SpyLineColour(const char* line);
constexpr uint32_t kSpyWindowText = 0x000000; // the desktop's window text colour

// The Spy window's id (0: none). Read by any thread.
extern std::atomic<uint32_t> spy_window;
// Lines in the list plus those on their way; the next line's index.
int32_t SpyLineCount();

int32_t AppendSpyLine(const char* text);
// Called by the message pump: moves queued lines into the list, refreshes the
// figures every 250 ms and draws the window.
void ServiceSpyWindow();
// Handles a message for the Spy window; false when it is not the Spy window's.
bool DispatchSpyMessage(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Tests: the list as it stands and the figures line shown.
std::vector<std::string> SpyListLines();
std::string SpyFiguresText();

// The window's start-up and shut-down steps.
void StartSpyWindow();
void SaveSpyWindowPlacement();
bool SpyWindowExists();
void CloseSpyWindowMessage();
void CloseSpyWindow();
