// The player's command catalogue: one row per command, keyed by the number of its caption in
// the language table, plus the step sizes every way of reaching a command shares.
#pragma once

#include <span>
#include <string>

// One command. Repeatable and RepeatCount tell the remote control how a held button repeats.
struct TPlayerAction {
    int ActionId;          // language number of the caption; 0 = play/pause (no menu item)
    bool Repeatable;
    int RepeatCount;
    const char* MenuItem;  // name of the context-menu item the command clicks ("" for 0)
};

// The 57 commands in their fixed order.
std::span<const TPlayerAction> ActionTable();
// The row of actionId; nullptr when the table has none.
const TPlayerAction* FindAction(int actionId);

// text without any "&".
std::string StripAmpersands(std::string text);
// The language text of actionId without "&"; empty when the language table has no such number.
std::string CaptionOfAction(int actionId);
// The first language number (ascending) whose text without "&" equals caption; -1 when none.
int ActionOfCaption(const std::string& caption);

// Action id 0: the frame's play/pause toggle.
inline constexpr int PlayPauseActionId = 0;

// Bookmarks: ten slots, index 0-9, shown as 1-10.
inline constexpr int LoadBookmarkActionBase = 1131;  // 1131-1140: load slot 0-9 (Ctrl+1 ... Ctrl+0)
inline constexpr int SaveBookmarkActionBase = 1141;  // 1141-1150: save slot 0-9 (Ctrl+Shift+1 ... 0)
inline constexpr int LoadBookmarkAction(int index) { return LoadBookmarkActionBase + index; }
inline constexpr int SaveBookmarkAction(int index) { return SaveBookmarkActionBase + index; }
// The slot of a load or save bookmark action; -1 for any other id.
int BookmarkIndexOfAction(int actionId);

// Step sizes.
inline constexpr double RateStep = 1.259921;      // rate faster: x, slower: / this
inline constexpr int SubtitlePositionStep = 3;     // "SubtitleYPosition"/"SubtitleXPosition", 0-100
inline constexpr int MenuZoomStep = 10;            // zoom in/out, pixels of width (menu)
inline constexpr int PanelZoomStep = 20;           // zoom in/out, panel buttons
inline constexpr int MenuPictureStep = 10;         // picture width/height (menu)
inline constexpr int KeyPictureStep = 20;          // picture height, Ctrl+arrow keys

// Volume on the 0-100 scale: step 10 - volume div 10; quieter steps at least 1. Clamped 0-100.
int VolumeAfterUp(int volume);
int VolumeAfterDown(int volume);
