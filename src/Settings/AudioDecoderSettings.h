// The AC3 decoder's two registry values (speaker mode and vocal option), kept where the
// decoder has always found them: HKEY_LOCAL_MACHINE\SOFTWARE\InterVideo\WinDVD.
#pragma once

// Index 0: "AUDIO" speaker mode 0-6 (0 mono, 1 stereo, 2 Dolby Surround, 3 3D audio,
// 4 four speakers, 5 six speakers, 6 S/PDIF). Index 1: "KARAOKE" vocal option 0-3.
enum { dvAudio = 0, dvKaraoke = 1 };

// The value, or -1 when the key or the value does not exist.
int ReadDecoderValue(int index);
// Writes the value (creating the key when missing and createKey) and reads it back:
// true when the value read equals the value written.
bool WriteDecoderValue(int index, int value, bool createKey);
