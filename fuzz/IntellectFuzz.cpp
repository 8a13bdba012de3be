// Fuzz target: the subtitle intelligence over whatever captions a parser makes of the input.
#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/SubtitleIntellect.h"
#include "Subtitles/TextCaptionList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the format, the second the options; the rest is the file.
    auto format = TSubtitleFormat(data[0] % SubtitleFormatCount);
    TSubtitleText text;
    DecodeSubtitleText(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), text);

    TFilmCaptionList list;
    list.Transparent = false;
    list.DefaultDuration = 4;
    TLoadSubtitles context;
    context.OnCaption = [&](const std::string& caption, double end, double start) {
        list.AddCaption(caption, end, start);
        return true;
    };
    ParseSubtitleLines(context, text.Lines, format);
    list.Sort();

    TSubtitleIntellect intellect(&list);
    intellect.CalculateTextDuration = data[1] & 1;
    intellect.AllowedTextConcat = data[1] & 2;
    intellect.AllowedTextShift = data[1] & 4;
    intellect.MaxTextLineCountForConcat = data[1] >> 4;
    intellect.Analyse();
    for (int i = 0; i < list.Count(); ++i)
        list.GetCaptionAt(list.Get(i)->StartTime());
    return 0;
}
