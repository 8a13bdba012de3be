/*
 * Speaks each shown caption through a text-to-speech voice and lowers the film's sound while the
 * voice talks. Start has to run first: it creates the voice, applies the settings, and installs
 * both the speaking callback and FSpeak, so until then CaptionShown and the other calls do
 * nothing. Each caption gets the time until the next caption starts, found by a binary search in
 * the locked caption list. The voice's speaking changes are passed to this object's thread, where
 * DuckFilmSound sets the frame's volume through FilmVolume.
 */
#include "Player/LectorFlow.h"

#include "Player/QorvaPlayerApp.h"

#include "Player/Frame/PlayerFrame.h"
#include "Settings/QorvaSettings.h"
#include "Platform/Speech/SpeechOutput.h"
#include "Subtitles/TTSUnit.h"
#include "Subtitles/TextCaptionList.h"

#include <algorithm>

namespace {

// The least time a caption is given to be read in, however close the next one follows.
constexpr double ShortestSpeech = 0.5;

}  // namespace

TLectorFlow::TLectorFlow(TQorvaPlayer& player) : FPlayer(player) {}

TLectorFlow::~TLectorFlow() = default;

void TLectorFlow::Start()
{
    FVoice = std::make_unique<TTTS>(std::make_unique<TSpeechOutput>());
    ApplySettings();
    // Raised on the Lector's thread; the volume belongs to the main thread.
    FVoice->OnSpeakingChanged = [this](bool speaking) {
        // Queued onto this object's thread, so the volume change runs there and not on the thread
        // that raised the callback.
        QMetaObject::invokeMethod(this, [this, speaking] { DuckFilmSound(speaking); }, Qt::QueuedConnection);
    };
    // Set last, so CaptionShown says nothing until Start has created the voice.
    FSpeak = [this](const std::string& text) { Speak(text); };
}

void TLectorFlow::CaptionShown(const std::string& text)
{
    if (FPlayer.Settings->TTSEnabled && FSpeak)
        FSpeak(text);
}

void TLectorFlow::ApplySettings()
{
    if (!FVoice)
        return;
    if (!FPlayer.Settings->TTSEnabled)
        FVoice->StopSpeaking();
    FVoice->SetVoiceName(FPlayer.Settings->TTSVoice);
    // Only Polish maps to "pl"; every other language gives "en".
    FVoice->SetInterfaceLanguage(TSettings::LanguageCodeOfName(FPlayer.Settings->Language) == "pol" ? "pl" : "en");
}

double TLectorFlow::CaptionSpeechTime(double position) const
{
    if (!FPlayer.CaptionList)
        return 0;
    TFilmCaptionList& list = *FPlayer.CaptionList;
    list.Lock();
    // The first caption starting after position; the list is in time order.
    int low = 0, high = list.Count();
    while (low < high) {
        int middle = (low + high) / 2;
        if (list.Get(middle)->StartTime() <= position)
            low = middle + 1;
        else
            high = middle;
    }
    double available = 0;
    // This is the time left until the next caption starts: 2.5 s at position 10 when that caption
    // starts at 12.5. After the last caption's start, it is what remains of that caption.
    if (low < list.Count())
        available = list.Get(low)->StartTime() - position;
    else if (low > 0)
        available = list.Get(low - 1)->StartTime() + list.Get(low - 1)->Duration() - position;
    list.Unlock();
    // A negative or very short time is raised to ShortestSpeech.
    return std::max(available, ShortestSpeech);
}

void TLectorFlow::Speak(const std::string& text)
{
    if (!FVoice)
        return;
    TDShowPlayerFrame* frame = FPlayer.Frame();
    double position = frame && frame->IsLoaded() ? frame->FilePosition() : 0;
    FVoice->Speak(text, CaptionSpeechTime(position));
}

void TLectorFlow::Stop()
{
    if (FVoice)
        FVoice->StopSpeaking();
}

void TLectorFlow::TestVoice(const std::string& text)
{
    if (FVoice)
        FVoice->SpeakNow(text);
}

std::vector<std::string> TLectorFlow::Voices() const
{
    return FVoice ? FVoice->VoiceList() : std::vector<std::string>();
}

void TLectorFlow::DuckFilmSound(bool speaking)
{
    TDShowPlayerFrame* frame = FPlayer.Frame();
    if (!frame || !frame->IsLoaded() || !FPlayer.VolumeControlAvailable)
        return;
    // One volume step is one decibel (the graph takes hundredths of a decibel).
    FDucked = speaking && FPlayer.Settings->TTSDucking;
    frame->SetAudioVolume(FilmVolume());
}

int TLectorFlow::FilmVolume() const
{
    // Ducking never takes the volume below 0: a volume of 5 with 10 dB of ducking gives 0.
    return FDucked ? std::max(0, FPlayer.Volume - FPlayer.Settings->TTSDuckingDb) : FPlayer.Volume;
}
