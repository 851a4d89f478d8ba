#pragma once
// Whether a window can be drawn on a GPU here, asked before any graphics library is loaded.

// Whether OpenGL would run on a GPU here: a render node of the kernel's graphics driver that
// this user may open, and no request for software rendering. Decided without loading any GL
// driver, so that a machine without a GPU never loads the processor's rasteriser.
bool RealGpuPresent();
