// The glass panel of the menus.
#pragma once

// Fills plasma_table once at start-up (InitGame runs it).
void InitPlasmaTable();
