// Names of the playback frame's enumerations.
#include "Player/Frame/PlayerTools.h"

const char* StateName(int state)
{
    static const char* const Names[] = {"stUninitialized", "stInitialized", "stStopped", "stPaused", "stPlaying"};
    // Any value outside stUninitialized to stPlaying gives an empty name instead of an index past
    // the table.
    return state >= stUninitialized && state <= stPlaying ? Names[state] : "";
}

TScreenProportion ScreenProportionFromInt(int value)
{
    return value >= scDefault && value <= scFullZoom ? TScreenProportion(value) : scDefault;
}

const char* ScreenProportionName(int proportion)
{
    static const char* const Names[] = {"scDefault", "sc1To1", "sc1To1Plus10Percent", "sc16To9",
                                        "sc16To9Plus10Percent", "sc4To3", "sc4To3Plus10Percent", "scFullZoom"};
    // ScreenProportionFromInt maps out-of-range values to scDefault, so the index always lies in
    // 0–7.
    return Names[ScreenProportionFromInt(proportion)];
}
