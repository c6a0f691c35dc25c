// Makes fatal errors observable in a test: the platform's fatal hook records
// the message and unwinds the test with FatalError instead of ending the binary.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/platform.h"

struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& m) : std::runtime_error(m) {}
};

struct FatalCatcher {
    FatalCatcher() {
        SetFatalHook([](const char* message) { throw FatalError(message); });
        fatal_in_progress = 0;
    }
    ~FatalCatcher() {
        SetFatalHook(nullptr);
        fatal_in_progress = 0;
    }
};

// Runs fn and returns the fatal message it raised, or "" when it raised none.
template <class Fn>
std::string CatchFatal(Fn fn) {
    FatalCatcher catcher;
    try {
        fn();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}

// Runs fn under a catcher already in place (a fixture's) and returns the fatal
// message it raised, or "" when it raised none.
inline std::string FatalOf(const std::function<void()>& fn) {
    fatal_in_progress = 0;
    try {
        fn();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "";
}
