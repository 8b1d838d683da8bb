// The window's frame loop. On the desktop it is a plain loop; in the browser each frame is one
// call from the page's animation frames, since the page must get control back between frames.
#pragma once

#include <functional>

namespace wf {

// Calls `frame` until it returns false, then returns `finish()`. In the browser this returns at
// once, leaving the loop to the page; `finish` then runs after the last frame and ends the program
// with its result. Whatever the two use must outlive the loop (main's locals do: main is never
// unwound in the browser).
int runFrameLoop(std::function<bool()> frame, std::function<int()> finish);

}  // namespace wf
