// Shared by the sound layer's files.
#pragma once

// Points the kit's stream callbacks at the file objects' stream entries.
void InstallFileStreams();
