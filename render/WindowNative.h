// The queries that need the window system's native handles, kept apart so that the X11
// headers' macros stay out of the other files.
#pragma once

#include <vector>

struct GLFWwindow;

/// The window's visible contents, the front buffer as the window system shows it after a swap,
/// as width x height RGB pixels, rows from the top. False when the window system cannot give
/// them (no X11 window, or a region off the screen).
bool readWindowContents(GLFWwindow* window, int width, int height, std::vector<unsigned char>& rgb);
