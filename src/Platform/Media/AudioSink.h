// The sound sink the film's sound goes to, for every pipeline that plays sound (the film's,
// the Lector's): the desktop's sound server, else the sound card, else a silent clock.
#pragma once

typedef struct _GstElement GstElement;

// A new sink, referenced by the caller; nullptr only when GStreamer has none of them.
GstElement* MakeDefaultAudioSink();
