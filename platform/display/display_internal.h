// Shared between the display's own files only.
#pragma once

// Frees the video mode list and the driver's mode table (shut-down).
void FreeVideoModeTables();
