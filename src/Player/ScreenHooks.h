// The screen answers of the window toolkit for engine code (Platform/Screen.h): installed once
// at program start, before anything asks for the screen size.
#pragma once

// Answers ScreenSize and DisplayModes from the toolkit's primary screen.
void InstallScreenHooks();
