// Where the film's picture and sound go: the picture's sink (a native window, a drawn
// fallback or the caller's own), the sound's sink, and the AC3 decoder's speaker modes.
#pragma once

#include "Platform/Media/GstHandles.h"
#include "Platform/Media/MediaGraph.h"

#include <functional>
#include <string>

// A sink from a description in gst-launch syntax; nullptr (traced) when it does not parse.
TElementRef MakeSink(const std::string& description);
// The picture's sink for options; the drawn fallback calls *onFrame, which outlives the sink.
TElementRef MakeVideoSink(const TGraphOptions& options, const std::function<void(const TVideoFrame&)>* onFrame);
// The sound's sink for options: the caller's description or the default sink.
TElementRef MakeAudioSink(const TGraphOptions& options);
// A sink on the ALSA device directly (QORVA_ALSA_DEVICE or the default device); nullptr
// when that device does not open.
TElementRef OpenDirectAlsaSink();

bool IsAc3Decoder(GstElement* element);
// Applies a speaker mode (0 mono ... 6 S/PDIF); false when the decoder has no such setting.
bool ApplySpeakerMode(GstElement* decoder, int mode);
