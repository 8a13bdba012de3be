// Rebuilding a styled script's events from its edited captions.
#include "Subtitles/StyledScript.h"

#include "Subtitles/Formats/SubtitleFormats.h"
#include "Subtitles/Formats/SubtitleLines.h"
#include "Subtitles/TextCaptionList.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

namespace {

// Matched at a line's start in any letter case. Its length is cut off before the fields are split.
constexpr std::string_view DialogueMarker = "Dialogue:";

// One "Dialogue:" line cut at its first nine commas.
struct TScriptEvent {
    std::string Fields[9];  // Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect
    std::string Text;
    // This is the text passed through the same caption reading the list uses, so it can be
    // compared with the list's texts. It is empty for drawings.
    std::string Caption;  // the text as the caption list holds it
    bool Used = false;
};

bool IsDialogue(std::string_view line)
{
    return StartsWithNoCase(line, DialogueMarker);
}

// False when the line holds fewer than nine commas after the marker. Any further commas stay in
// Text.
bool ParseEvent(std::string_view line, TScriptEvent& event)
{
    std::string_view rest = line.substr(DialogueMarker.size());
    for (auto& field : event.Fields) {
        size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            return false;
        field = std::string(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    event.Text = std::string(rest);
    TFilmCaptionData caption(SubStationAlphaCaptionText(rest), nullptr, 0, 0);
    event.Caption = caption.GetText();
    return true;
}

std::string ScriptTime(double seconds)
{
    // Negative times become 0. For example, 3725.456 s is 372546 centiseconds, written as
    // "1:02:05.46".
    long centiseconds = std::lround(std::max(seconds, 0.0) * 100);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%02ld", centiseconds / 360000, centiseconds / 6000 % 60,
                  centiseconds / 100 % 60, centiseconds % 100);
    return text;
}

// The override blocks an event's text starts with ("{\an8}"), kept before an edited text.
std::string LeadingOverrides(const std::string& text)
{
    size_t end = 0;
    // The scan stops at the first character that is not "{" or at a block without "}".
    // "{\an8}{\i1}Hi" gives "{\an8}{\i1}".
    while (end < text.size() && text[end] == '{') {
        size_t close = text.find('}', end);
        if (close == std::string::npos)
            break;
        end = close + 1;
    }
    return text.substr(0, end);
}

std::string ScriptText(const std::string& captionText)
{
    std::string result;
    // A "\r\n" caption line break becomes one "\N" because "\r" maps to "\N" and "\n" is dropped.
    for (char c : captionText)
        if (c == '\r')
            result += "\\N";
        else if (c != '\n')
            result += c;
    return result;
}

std::string EventLine(const TScriptEvent& event, const TFilmCaptionData* caption, const std::string& text)
{
    std::string line = "Dialogue: " + event.Fields[0];
    // With a caption, fields 1 and 2 take its start and end. Every other field, and both times
    // without a caption, come from the event.
    for (int i = 1; i < 9; ++i) {
        line += ',';
        if (caption && i == 1)
            line += ScriptTime(caption->StartTime());
        else if (caption && i == 2)
            line += ScriptTime(caption->StartTime() + caption->Duration());
        else
            line += event.Fields[i];
    }
    return line + ',' + text;
}

}  // namespace

std::string EditedStyledScript(const std::string& script, const TFilmCaptionList& list)
{
    std::vector<std::string_view> lines;
    // NextSubtitleLine advances offset past each line it returns.
    for (size_t offset = 0; offset < script.size();)
        lines.push_back(NextSubtitleLine(script, offset));

    std::vector<TScriptEvent> events;
    std::map<std::string, std::deque<size_t>> byCaption;
    // If this stays at lines.size(), the script holds no parsed event.
    size_t firstEvent = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        TScriptEvent event;
        if (!IsDialogue(lines[i]) || !ParseEvent(lines[i], event))
            continue;
        firstEvent = std::min(firstEvent, i);
        // Each text keeps a queue of its events in script order, so repeated texts pair with their
        // events in that order.
        if (!event.Caption.empty())
            byCaption[event.Caption].push_back(events.size());
        events.push_back(std::move(event));
    }

    std::vector<std::string> rebuilt;
    // Textless events come first in the rebuilt list, with their own times.
    for (const auto& event : events)
        if (event.Caption.empty())
            rebuilt.push_back(EventLine(event, nullptr, event.Text));

    list.Lock();
    std::vector<std::pair<const TFilmCaptionData*, size_t>> matched;  // caption, event
    std::vector<const TFilmCaptionData*> edited;
    for (int i = 0; i < list.Count(); ++i) {
        const TFilmCaptionData* caption = list.Get(i);
        // the captions of drawings: their events stay as they are
        if (caption->GetText().empty())
            continue;
        // First pass: a caption whose text is unchanged takes the earliest unused event with that
        // text.
        auto same = byCaption.find(caption->GetText());
        if (same != byCaption.end() && !same->second.empty()) {
            matched.emplace_back(caption, same->second.front());
            events[same->second.front()].Used = true;
            same->second.pop_front();
        } else {
            edited.push_back(caption);
        }
    }
    size_t spare = 0;
    for (const TFilmCaptionData* caption : edited) {
        // spare only moves forward, so each leftover text event is given to at most one edited
        // caption, in script order.
        while (spare < events.size() && (events[spare].Used || events[spare].Caption.empty()))
            ++spare;
        if (spare < events.size()) {
            events[spare].Used = true;
            matched.emplace_back(caption, spare);
            continue;
        }
        // With no event left, the caption gets a new event on layer 0 in the "Default" style with
        // zero margins.
        TScriptEvent fresh;
        fresh.Fields[0] = "0";
        fresh.Fields[3] = "Default";
        fresh.Fields[5] = fresh.Fields[6] = fresh.Fields[7] = "0";
        rebuilt.push_back(EventLine(fresh, caption, ScriptText(caption->GetText())));
    }
    for (const auto& [caption, index] : matched) {
        const TScriptEvent& event = events[index];
        // An unchanged text keeps the event's text with all its tags. An edited text keeps only
        // the leading override blocks.
        std::string text = caption->GetText() == event.Caption ? event.Text
                                                               : LeadingOverrides(event.Text) + ScriptText(caption->GetText());
        rebuilt.push_back(EventLine(event, caption, text));
    }
    list.Unlock();

    std::string result;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The rebuilt events go where the first parsed event stood. Every line starting with the
        // marker is left out, and all other lines stay in place.
        if (i == firstEvent)
            for (const auto& line : rebuilt)
                result.append(line).append("\n");
        if (!IsDialogue(lines[i]))
            result.append(lines[i]).append("\n");
    }
    // A script without events gets the rebuilt ones appended at its end.
    if (firstEvent == lines.size())
        for (const auto& line : rebuilt)
            result.append(line).append("\n");
    return result;
}
