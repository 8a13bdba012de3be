// Screen size and display modes for engine code that must not depend on the window toolkit:
// a GUI program installs hooks answering from the toolkit's screen; without them a fixed answer.
#pragma once

#include <functional>
#include <vector>

struct TScreenSize {
    int Width = 0;
    int Height = 0;
};

struct TDisplayMode {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int Frequency = 0;  // refresh rate in Hz
};

using TScreenSizeHook = std::function<TScreenSize()>;
using TDisplayModesHook = std::function<std::vector<TDisplayMode>()>;

// Installs (or, with empty functions, removes) the hooks. Thread-safe.
void SetScreenHooks(TScreenSizeHook screenSize, TDisplayModesHook displayModes);

// The primary screen's size in pixels; 1024x768 when no hook is installed (headless use, the
// qorva command, tests), a size every window-placement rule can work with.
TScreenSize ScreenSize();

// The display modes the screen offers; empty when no hook is installed.
std::vector<TDisplayMode> DisplayModes();
