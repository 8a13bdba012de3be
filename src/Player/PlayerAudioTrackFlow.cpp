// TQorvaPlayer and a file's audio tracks: the one chosen on opening (the film's remembered
// track, else the first in a preferred language), the Audio track submenu, the user's choice.
#include "Player/QorvaPlayerApp.h"
#include "Settings/TextIds.h"

#include "Platform/Media/MediaGraph.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/TaggedMenu.h"
#include "Settings/AudioTrackMemory.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

namespace {

// "Director's commentary (en)", "Track 2 (en)", "Track 3".
std::string TrackCaption(const TStreamInfo& track)
{
    // Without a stream title, the caption is the numbered "Track" text built from the zero-based
    // index plus one, so the stream at index 1 reads as track 2.
    std::string caption = track.Title.empty() ? FormatText(GetText(Text::TrackD).c_str(), track.Index + 1) : track.Title;
    // The language goes in parentheses only when the stream reports one; otherwise the caption
    // stands alone.
    return track.Language.empty() ? caption : caption + " (" + track.Language + ")";
}

} // namespace

void TQorvaPlayer::ChooseAudioTrack()
{
    TMediaGraph* graph = Frame() ? Frame()->Graph() : nullptr;
    std::vector<TStreamInfo> tracks = graph ? graph->Streams(skAudio) : std::vector<TStreamInfo>();
    // With no graph, or with zero or one audio stream, nothing is selected and the graph keeps
    // what it has, but the submenu is still rebuilt below.
    if (tracks.size() > 1) {
        int track = RecallAudioTrack(Settings->SettingsFileName(), CurrentFileName).value_or(-1);
        // A remembered index of -1 (nothing stored for this film) or one past this file's track
        // count falls back to the languages. For example, a stored 3 with only 2 tracks is
        // ignored.
        if (track < 0 || track >= int(tracks.size())) {
            std::vector<std::string> languages, preferred;
            for (const TStreamInfo& t : tracks)
                languages.push_back(t.Language);
            for (const std::string& language : SplitLanguageList(Settings->PreferredAudioLanguages))
                preferred.push_back(IsoLanguageCode(language));
            // Stream languages and the preferred languages are both given as the codes that
            // IsoLanguageCode and the streams use. A negative result leaves the graph's own choice
            // in place.
            track = PreferredAudioTrack(languages, preferred);
        }
        // A non-empty track list implies a graph here. A refused selection is only traced.
        if (track >= 0 && !graph->SelectAudioTrack(track))
            TraceFormat("[TQorvaPlayer.ChooseAudioTrack] track %d refused", track);
    }
    RebuildAudioTrackMenu();
}

void TQorvaPlayer::RebuildAudioTrackMenu()
{
    QMenu* menu = Submenu(FView, PlayerMenu::MenuAudioTrack);
    if (!menu)
        return;
    menu->clear();
    TMediaGraph* graph = Frame() ? Frame()->Graph() : nullptr;
    if (graph)
        for (const TStreamInfo& track : graph->Streams(skAudio))
            AddTagged(menu, TrackCaption(track), track.Index, [this](int tag) { PlayAudioTrack(tag); })
                ->setChecked(track.Index == graph->CurrentAudioTrack());
    // The Audio track entry is greyed when there is no graph or the file has no audio streams.
    menu->menuAction()->setEnabled(!menu->actions().isEmpty());
}

void TQorvaPlayer::PlayAudioTrack(int track)
{
    TMediaGraph* graph = Frame() ? Frame()->Graph() : nullptr;
    // The track is remembered for this film only when the graph accepted it.
    if (graph && graph->SelectAudioTrack(track))
        RememberAudioTrack(Settings->SettingsFileName(), CurrentFileName, track);
    // Check marks are read back from the graph, so a refused choice keeps the old track checked,
    // and with no graph every item is unchecked.
    for (QAction* item : TaggedItems(Submenu(FView, PlayerMenu::MenuAudioTrack)))
        item->setChecked(graph && item->data().toInt() == graph->CurrentAudioTrack());
}
