// Start-up of the fixed work areas: the arena, the text pool with its
// permanent values, and the canvas size.
#pragma once

// Maps the arena and takes the permanent text values. False when the arena
// cannot be mapped (a start-up error the caller reports).
bool work_areas_init();
