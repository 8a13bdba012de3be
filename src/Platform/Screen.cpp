// Screen size and display modes through hooks installed by a GUI program.
#include "Platform/Screen.h"

#include <mutex>

namespace {

std::mutex HookMutex;
TScreenSizeHook ScreenSizeHook;
TDisplayModesHook DisplayModesHook;

} // namespace

void SetScreenHooks(TScreenSizeHook screenSize, TDisplayModesHook displayModes)
{
    std::lock_guard guard(HookMutex);
    ScreenSizeHook = std::move(screenSize);
    DisplayModesHook = std::move(displayModes);
}

TScreenSize ScreenSize()
{
    TScreenSizeHook hook;
    {
        std::lock_guard guard(HookMutex);
        // The hook is copied under the lock and called after it is released, so a slow hook never
        // holds up SetScreenHooks, and a hook replaced meanwhile still finishes on its own copy.
        hook = ScreenSizeHook;
    }
    return hook ? hook() : TScreenSize{1024, 768};
}

std::vector<TDisplayMode> DisplayModes()
{
    TDisplayModesHook hook;
    {
        std::lock_guard guard(HookMutex);
        hook = DisplayModesHook;
    }
    return hook ? hook() : std::vector<TDisplayMode>();
}
