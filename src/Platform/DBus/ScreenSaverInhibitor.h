// Keeps the desktop's screen saver and the system's sleep away while media plays: a
// freedesktop screen-saver inhibition on the session bus and a logind sleep lock.
#pragma once

#include <cstdint>
#include <string>

class TScreenSaverInhibitor {
public:
    // application and reason are what the desktop shows for the inhibition.
    explicit TScreenSaverInhibitor(std::string application = "Qorva Player",
                                   std::string reason = "Playing media");
    ~TScreenSaverInhibitor();  // releases whatever is held
    TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
    TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

    // Takes or releases both inhibitions; repeating the current request does nothing.
    void SetInhibited(bool on);
    bool Inhibited() const { return FInhibited; }

    // What is actually held (the services may be missing).
    bool ScreenSaverHeld() const { return FCookie != 0; }
    bool SleepHeld() const { return FSleepFd >= 0; }

private:
    void Inhibit();
    void Release();

    std::string FApplication, FReason;
    bool FInhibited = false;
    uint32_t FCookie = 0;  // screen-saver cookie, 0 = none
    int FSleepFd = -1;     // the logind lock lives as long as this descriptor
};
