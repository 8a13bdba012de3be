// The desktop's media controls (MPRIS on the session bus): media keys, the sound menu and tools
// such as playerctl see the player's state and send it commands through these hooks.
#pragma once

#include <QDBusVirtualObject>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <string>

// The medium the player has, as the desktop is told about it.
struct TMprisTrack {
    std::string FileName;      // empty: no medium
    int64_t LengthUs = 0;      // microseconds; 0 when unknown
};

// What the service asks of the player. Unset functions read as "cannot" / do nothing.
struct TMprisHooks {
    std::function<std::string()> PlaybackStatus;  // "Playing", "Paused" or "Stopped"
    std::function<TMprisTrack()> Track;
    std::function<int64_t()> PositionUs;
    std::function<void(int64_t positionUs)> SetPositionUs;
    std::function<double()> Volume;                // 0.0-1.0
    std::function<void(double volume)> SetVolume;
    std::function<bool()> CanGoNext, CanGoPrevious;
    std::function<void()> PlayPause, Play, Pause, Stop, Next, Previous, Raise, Quit;
};

// Bus name of the player's service.
inline constexpr const char* MprisServiceName = "org.mpris.MediaPlayer2.qorvaplayer";

class TMprisService : public QDBusVirtualObject {
public:
    explicit TMprisService(TMprisHooks hooks);
    ~TMprisService() override;

    // Registers the object and the bus name (with ".instance<pid>" when the name is taken);
    // false without a session bus.
    bool Register();
    const QString& ServiceName() const { return FServiceName; }

    // Tells the desktop about the properties that changed since the last call. A timer calls it
    // too, so that changes made anywhere in the player are seen.
    void PublishChanges();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QVariantMap RootProperties() const;
    QVariantMap PlayerProperties() const;
    QVariantMap Metadata() const;
    QString TrackId() const;
    // The player interface's methods; false when the arguments are wrong.
    bool CallPlayerMethod(const QDBusMessage& message);
    void SeekTo(int64_t positionUs);

    TMprisHooks FHooks;
    QString FServiceName;
    QTimer FPollTimer;
    QVariantMap FPublishedPlayer;  // the properties the desktop was last told about
    std::string FTrackFile;        // the file the track id counts
    int FTrackNumber = 0;
};
