// The game as a level start finds it, at the start and at the end of every
// benchmark, so that the whole set runs in one process in any order and any
// selection: the memory pool there and empty of the menus' and the last
// level's pools, the animation sets and the object array gone, the level's
// tables (they lay in pool 0) forgotten, one local player and no network,
// the type table and the 8-bit drawing tables of start-up, the real clock.
// A benchmark declares it first, so that its own set-up comes after the
// reset and its own tear-down before the closing one.
#pragma once

struct BenchGame {
    BenchGame() { Reset(); }
    ~BenchGame() { Reset(); }
    BenchGame(const BenchGame&) = delete;
    BenchGame& operator=(const BenchGame&) = delete;

    static void Reset();
};
