// Fuzz target: subtitle format detection and every parser, feeding a caption list that is
// then sorted and looked up; and the rule that matches subtitle names to media names.
#include "Subtitles/SubTools.h"
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/SubtitleLoaderUnit.h"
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
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    TSubtitleText text;
    DecodeSubtitleText(bytes, text);

    // the first line a subtitle file name, the rest a media file name
    size_t line = bytes.find('\n');
    if (line != std::string_view::npos && bytes.size() < 4096)
        TSubtitleLoader::BelongsToMedia(std::string(bytes.substr(0, line)), std::string(bytes.substr(line + 1)));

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
