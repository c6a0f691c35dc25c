// The lock that keeps a second copy of the game from running.
#pragma once

// Ends the process with exit code 1, at once and without a message, when
// another copy of the game holds the lock; the lock is kept until shut-down.
void EnsureSingleInstance();
void ReleaseSingleInstanceLock();
