// TLectorFlow: the Lector's side of the player: each new caption spoken in the time it has,
// speech stopped on seeks, the film's sound lowered while speaking, the Preferences' "Say it".
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TQorvaPlayer;
class TTTS;

class TLectorFlow : public QObject {
public:
    explicit TLectorFlow(TQorvaPlayer& player);
    ~TLectorFlow() override;

    // Makes the voice (once the windows exist).
    void Start();
    // "TTSEnabled", "TTSVoice" and the interface language, after the settings changed.
    void ApplySettings();
    // A new caption, when the Lector is on.
    void CaptionShown(const std::string& text);
    void Stop();
    void TestVoice(const std::string& text);
    std::vector<std::string> Voices() const;
    // The film's volume: the player's, lowered while the Lector speaks.
    int FilmVolume() const;
    bool FilmSoundDucked() const { return FDucked; }
    // Seconds the caption shown at position has until the next one starts (at least 0.5).
    double CaptionSpeechTime(double position) const;
    const TTTS* Voice() const { return FVoice.get(); }
    // Replaces the voice's speaking of captions (tests).
    void ReplaceSpeaking(std::function<void(const std::string& text)> speak) { FSpeak = std::move(speak); }

private:
    void Speak(const std::string& text);
    void DuckFilmSound(bool speaking);

    TQorvaPlayer& FPlayer;
    std::unique_ptr<TTTS> FVoice;
    std::function<void(const std::string& text)> FSpeak;
    bool FDucked = false;
};
