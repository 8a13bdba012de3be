// Shared types of the playback frame: its state, its graph mode and the picture fitting
// modes, with the names the log uses.
#pragma once

enum TState { stUninitialized, stInitialized, stStopped, stPaused, stPlaying };

enum TGraphMode { gmFile, gmDVD };

// How the picture is fitted into the frame; stored as "ScreenProportionOnNewViewSize".
enum TScreenProportion {
    scDefault,               // stretched over the whole area
    sc1To1,                  // source aspect, fitted
    sc1To1Plus10Percent,
    sc16To9,
    sc16To9Plus10Percent,
    sc4To3,
    sc4To3Plus10Percent,
    scFullZoom               // source aspect, filling the area (the excess is cut off)
};

// "stPlaying" ...; "" outside the enumeration.
const char* StateName(int state);
// "scDefault" ...; a value outside 0-7 reads as scDefault.
const char* ScreenProportionName(int proportion);
TScreenProportion ScreenProportionFromInt(int value);
