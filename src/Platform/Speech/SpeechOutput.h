// TSpeechOutput: the Lector's samples played through our own GStreamer pipeline (an app
// source into the sound sink the film uses), so speech can be stopped at once.
#pragma once

#include "Platform/Speech/SpeechSink.h"

#include <string>

class TSpeechOutput : public TSpeechSink {
public:
    // sinkDescription: a GStreamer sink description ("wavenc ! filesink location=x.wav");
    // empty: the sound sink the film's sound goes to.
    explicit TSpeechOutput(std::string sinkDescription = {});
    ~TSpeechOutput() override;

    bool Play(const std::vector<int16_t>& samples, int rate, const std::atomic<bool>& cancel) override;

private:
    std::string FSinkDescription;
};
