// TQorvaPlayer: the Lector's side of the controller — speaking each new caption in the time
// it has, stopping on seeks, lowering the film's sound while speaking, the "Say it" test.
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

void TQorvaPlayer::CreateLector()
{
    Lector = std::make_unique<TTTS>(std::make_unique<TSpeechOutput>());
    ApplyLectorSettings();
    // Raised on the Lector's thread; the volume belongs to the main thread.
    Lector->OnSpeakingChanged = [this](bool speaking) {
        QMetaObject::invokeMethod(this, [this, speaking] { DuckFilmSound(speaking); }, Qt::QueuedConnection);
    };
    Speak = [this](const std::string& text) { SpeakCaption(text); };
}

void TQorvaPlayer::ApplyLectorSettings()
{
    if (!Lector)
        return;
    if (!Settings->TTSEnabled)
        Lector->StopSpeaking();
    Lector->SetVoiceName(Settings->TTSVoice);
    Lector->SetInterfaceLanguage(TSettings::LanguageCodeOfName(Settings->Language) == "pol" ? "pl" : "en");
}

double TQorvaPlayer::CaptionSpeechTime(double position) const
{
    if (!CaptionList)
        return 0;
    TFilmCaptionList& list = *CaptionList;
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
    if (low < list.Count())
        available = list.Get(low)->StartTime() - position;
    else if (low > 0)
        available = list.Get(low - 1)->StartTime() + list.Get(low - 1)->Duration() - position;
    list.Unlock();
    return std::max(available, ShortestSpeech);
}

void TQorvaPlayer::SpeakCaption(const std::string& text)
{
    if (!Lector)
        return;
    TDShowPlayerFrame* frame = Frame();
    double position = frame && frame->IsLoaded() ? frame->FilePosition() : 0;
    Lector->Speak(text, CaptionSpeechTime(position));
}

void TQorvaPlayer::StopSpeaking()
{
    if (Lector)
        Lector->StopSpeaking();
}

void TQorvaPlayer::TestVoice(const std::string& text)
{
    if (Lector)
        Lector->SpeakNow(text);
}

std::vector<std::string> TQorvaPlayer::LectorVoices() const
{
    return Lector ? Lector->VoiceList() : std::vector<std::string>();
}

void TQorvaPlayer::DuckFilmSound(bool speaking)
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !frame->IsLoaded() || !VolumeControlAvailable)
        return;
    // One volume step is one decibel (the graph takes hundredths of a decibel).
    FilmSoundDucked = speaking && Settings->TTSDucking;
    frame->SetAudioVolume(FilmVolume());
}

int TQorvaPlayer::FilmVolume() const
{
    return FilmSoundDucked ? std::max(0, Volume - Settings->TTSDuckingDb) : Volume;
}
