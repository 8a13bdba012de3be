// Fuzz target: subtitle format detection and every parser, feeding a caption list that is
// then sorted and looked up.
#include "Subtitles/SubTools.h"
#include "Subtitles/SubtitleFormats.h"
#include "Subtitles/TextCaptionList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // the first byte picks the frame rate, the rest is the file
    double frameRate = data[0] % 4 == 0 ? 0 : data[0] / 4.0;
    TSubtitleText text;
    DecodeSubtitleText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), text);

    for (std::string_view extension : SubtitleExtensions)
        DetectSubtitleFormat(text.Lines, extension);

    TFilmCaptionList list;
    list.DefaultDuration = 4;
    for (int format = 0; format < SubtitleFormatCount; ++format) {
        list.Clear();
        TLoadSubtitles context;
        context.FrameRate = frameRate;
        context.OnCaption = [&](const std::string& caption, double end, double start) {
            list.AddCaption(caption, end, start);
            return true;
        };
        ParseSubtitleLines(context, text.Lines, TSubtitleFormat(format));
        context.MeasureOnly = true;
        ParseSubtitleLines(context, text.Lines, TSubtitleFormat(format));

        list.GetCaptionAt(1.0);
        list.Sort();
        for (int i = 0; i < list.Count(); ++i)
            list.GetCaptionAt(list.Get(i)->StartTime());
        list.GetTextAt(-1.0);
    }
    return 0;
}
