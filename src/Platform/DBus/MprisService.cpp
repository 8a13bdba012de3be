/*
 * Serves the MPRIS root and player interfaces on the session bus as a Qt virtual D-Bus object. It
 * answers Properties Get/GetAll/Set and the player's commands from the hooks the player supplies.
 * Every property read calls the hooks afresh. PublishChanges diffs a fresh PlayerProperties map
 * against FPublishedPlayer to emit PropertiesChanged, driven by a 500 ms timer that Register
 * starts and also run right after each handled command. PropertiesChanged goes out only once
 * Register has set FServiceName.
 */
#include "Platform/DBus/MprisService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace {

const char* const ObjectPath = "/org/mpris/MediaPlayer2";
const char* const RootInterface = "org.mpris.MediaPlayer2";
const char* const PlayerInterface = "org.mpris.MediaPlayer2.Player";
const char* const PropertiesInterface = "org.freedesktop.DBus.Properties";
const char* const NoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
const char* const InvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// Calls an optional hook, or returns fallback when the std::function is empty, so an unset hook
// reads as "cannot"; e.g. Ask<bool>(FHooks.CanGoNext, false) gives false.
template <typename T>
T Ask(const std::function<T()>& hook, T fallback)
{
    return hook ? hook() : fallback;
}

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

}  // namespace

TMprisService::TMprisService(TMprisHooks hooks) : FHooks(std::move(hooks))
{
    // Half a second bounds how long a change made elsewhere in the player waits before the desktop
    // hears of it; the timer only starts once Register succeeds.
    FPollTimer.setInterval(500);
    connect(&FPollTimer, &QTimer::timeout, this, &TMprisService::PublishChanges);
}

TMprisService::~TMprisService()
{
    // Nothing was registered when Register failed or never ran, so there is nothing to undo.
    if (FServiceName.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath);
    bus.unregisterService(FServiceName);
}

bool TMprisService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name; SingleNode makes handleMessage receive calls to
    // exactly this path and not to paths below it.
    if (!bus.isConnected() || !bus.registerVirtualObject(ObjectPath, this, QDBusConnection::SingleNode))
        return false;
    QString name = MprisServiceName;
    // When another process owns the well-known name, a pid-suffixed name such as ".instance4242"
    // is tried; if that fails too, the object is unregistered so a later Register starts clean.
    if (!bus.registerService(name)) {
        name += QString(".instance%1").arg(getpid());
        if (!bus.registerService(name)) {
            bus.unregisterObject(ObjectPath);
            return false;
        }
    }
    FServiceName = name;
    // Seeds the baseline with the current state, so the first timer tick reports only real changes
    // instead of every property.
    FPublishedPlayer = PlayerProperties();
    FPollTimer.start();
    return true;
}

QString TMprisService::TrackId() const
{
    // The id changes whenever PublishChanges sees a different file, e.g. FTrackNumber 3 gives
    // ".../track/3"; with no file the MPRIS NoTrack path is returned.
    return FTrackFile.empty() ? NoTrack : QString("/org/qorvaplayer/track/%1").arg(FTrackNumber);
}

QVariantMap TMprisService::Metadata() const
{
    QVariantMap metadata;
    metadata["mpris:trackid"] = QVariant::fromValue(QDBusObjectPath(TrackId()));
    if (FTrackFile.empty())
        return metadata;
    // The title is the file name without its last suffix, e.g. "/m/a.b.mkv" gives "a.b"; the
    // length is left out when the hook reports 0 (unknown).
    TMprisTrack track = Ask<TMprisTrack>(FHooks.Track, {});
    QString file = QString::fromStdString(track.FileName);
    metadata["xesam:title"] = QFileInfo(file).completeBaseName();
    metadata["xesam:url"] = QUrl::fromLocalFile(file).toString();
    if (track.LengthUs > 0)
        metadata["mpris:length"] = qlonglong(track.LengthUs);
    return metadata;
}

QVariantMap TMprisService::RootProperties() const
{
    // Fixed values; PublishChanges only diffs the player map, so these are never announced as
    // changed.
    return {{"CanQuit", true},
            {"CanRaise", true},
            {"HasTrackList", false},
            {"Identity", "Qorva Player"},
            {"SupportedUriSchemes", QStringList{"file"}},
            {"SupportedMimeTypes", QStringList{}}};
}

QVariantMap TMprisService::PlayerProperties() const
{
    // Play, Pause and Seek are offered only while the player reports a file; the rate is fixed at
    // 1.0 because no rate control is exposed.
    bool hasTrack = !Ask<TMprisTrack>(FHooks.Track, {}).FileName.empty();
    return {{"PlaybackStatus", QString::fromStdString(Ask<std::string>(FHooks.PlaybackStatus, "Stopped"))},
            {"Rate", 1.0},
            {"MinimumRate", 1.0},
            {"MaximumRate", 1.0},
            {"Metadata", Metadata()},
            {"Volume", Ask<double>(FHooks.Volume, 0.0)},
            {"Position", qlonglong(Ask<int64_t>(FHooks.PositionUs, 0))},
            {"CanGoNext", Ask<bool>(FHooks.CanGoNext, false)},
            {"CanGoPrevious", Ask<bool>(FHooks.CanGoPrevious, false)},
            {"CanPlay", hasTrack},
            {"CanPause", hasTrack},
            {"CanSeek", hasTrack},
            {"CanControl", true}};
}

void TMprisService::PublishChanges()
{
    // A file change bumps FTrackNumber so the new track gets a fresh id, which also makes Metadata
    // differ and so be reported below.
    std::string file = Ask<TMprisTrack>(FHooks.Track, {}).FileName;
    if (file != FTrackFile) {
        FTrackFile = file;
        ++FTrackNumber;
    }
    QVariantMap now = PlayerProperties();
    QVariantMap changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        // The position moves by itself; the desktop reads it when it needs it.
        if (it.key() != "Position" && FPublishedPlayer.value(it.key()) != it.value())
            changed[it.key()] = it.value();
    // The baseline moves on even when nothing is sent, so changes seen before Register are not
    // replayed later.
    FPublishedPlayer = now;
    if (changed.isEmpty() || FServiceName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PropertiesInterface, "PropertiesChanged");
    // PropertiesChanged carries the interface name, the changed map and an empty list of
    // invalidated properties.
    signal << QString(PlayerInterface) << changed << QStringList{};
    QDBusConnection::sessionBus().send(signal);
}

void TMprisService::SeekTo(int64_t positionUs)
{
    // Without a seek hook no Seeked signal is sent either, since the position did not move.
    if (!FHooks.SetPositionUs)
        return;
    // Negative targets are clamped to 0; Seeked then reports the position read back from the
    // player, so clients see where playback actually landed.
    FHooks.SetPositionUs(std::max<int64_t>(0, positionUs));
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, PlayerInterface, "Seeked");
    signal << qlonglong(Ask<int64_t>(FHooks.PositionUs, 0));
    QDBusConnection::sessionBus().send(signal);
}

bool TMprisService::CallPlayerMethod(const QDBusMessage& message)
{
    const QString method = message.member();
    const QString signature = message.signature();
    const QList<QVariant> arguments = message.arguments();
    // Seek takes a relative offset in microseconds (D-Bus type x).
    if (method == "Seek") {
        if (signature != "x")
            return false;
        // With no track the call succeeds but does nothing.
        if (FTrackFile.empty())
            return true;
        // Beyond the end acts like Next; before the start goes to the start.
        int64_t now = std::max<int64_t>(0, Ask<int64_t>(FHooks.PositionUs, 0));
        int64_t offset = arguments[0].toLongLong();
        // Saturates instead of overflowing: an offset near INT64_MAX gives INT64_MAX, which
        // exceeds any known length. A negative offset cannot overflow because now is at least 0;
        // e.g. now 5000000 and offset -8000000 give -3000000, which SeekTo clamps to 0.
        int64_t target = offset > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + offset;
        int64_t length = Ask<TMprisTrack>(FHooks.Track, {}).LengthUs;
        // Example: length 60000000, now 55000000 and offset 10000000 give 65000000, past the end,
        // so Next runs; with length 0 (unknown) any target is seeked to.
        if (length > 0 && target > length)
            Run(FHooks.Next);
        else
            SeekTo(target);
        return true;
    }
    if (method == "SetPosition") {
        if (signature != "ox")
            return false;
        // A stale track id or a position outside the track is ignored.
        int64_t position = arguments[1].toLongLong();
        int64_t length = Ask<TMprisTrack>(FHooks.Track, {}).LengthUs;
        // A track id from before a track change, e.g. ".../track/3" after the player moved to
        // track 4, is dropped; these cases return true, so the caller replies success rather than
        // an error.
        if (FTrackFile.empty() || arguments[0].value<QDBusObjectPath>().path() != TrackId() || position < 0 ||
            (length > 0 && position > length))
            return true;
        SeekTo(position);
        return true;
    }
    // The remaining commands take no arguments; any signature makes them an argument error.
    if (!signature.isEmpty())
        return false;
    // Pointers into FHooks, so a match runs the hook stored in this object.
    const std::pair<const char*, const std::function<void()>*> commands[] = {
        {"PlayPause", &FHooks.PlayPause}, {"Play", &FHooks.Play}, {"Pause", &FHooks.Pause},
        {"Stop", &FHooks.Stop},           {"Next", &FHooks.Next}, {"Previous", &FHooks.Previous},
    };
    for (const auto& [name, hook] : commands)
        if (method == name) {
            Run(*hook);
            return true;
        }
    return false;
}

bool TMprisService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString interface = message.interface();
    const QString method = message.member();
    const QList<QVariant> arguments = message.arguments();
    // Sends a D-Bus error reply and returns true so Qt treats the message as handled.
    auto error = [&](const QString& name, const QString& text) {
        connection.send(message.createErrorReply(name, text));
        return true;
    };

    if (interface == PropertiesInterface) {
        // The first argument names the interface for Get, GetAll and Set; an unknown name gives an
        // empty map, which GetAll and Get then answer with InvalidArgs.
        QString target = arguments.value(0).toString();
        QVariantMap properties = target == RootInterface     ? RootProperties()
                                 : target == PlayerInterface ? PlayerProperties()
                                                             : QVariantMap();
        if (method == "GetAll" && message.signature() == "s") {
            if (properties.isEmpty())
                return error(InvalidArgs, "No such interface");
            connection.send(message.createReply(properties));
            return true;
        }
        if (method == "Get" && message.signature() == "ss") {
            QString name = arguments[1].toString();
            if (!properties.contains(name))
                return error(InvalidArgs, "No such property");
            // Get wraps the value in a variant (v), whereas GetAll returns the a{sv} map directly.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties[name]))));
            return true;
        }
        if (method == "Set" && message.signature() == "ssv") {
            QString name = arguments[1].toString();
            QVariant value = arguments[2].value<QDBusVariant>().variant();
            if (target != PlayerInterface || name != "Volume")
                return error("org.freedesktop.DBus.Error.PropertyReadOnly", "Only Volume can be set");
            // Only an exact double is accepted, so an integer 1 gets InvalidArgs; accepted values
            // are clamped, e.g. 1.5 becomes 1.0.
            if (value.metaType() != QMetaType::fromType<double>())
                return error(InvalidArgs, "Volume is a double");
            if (FHooks.SetVolume)
                FHooks.SetVolume(std::clamp(value.toDouble(), 0.0, 1.0));
            connection.send(message.createReply());
            // Publishing right after the reply reports the new Volume without waiting for the
            // timer; with SetVolume unset the value simply stays as it was.
            PublishChanges();
            return true;
        }
        return error(InvalidArgs, "Wrong arguments");
    }

    bool known = true;
    // Raise and Quit are also accepted with no interface name, which D-Bus callers may omit; any
    // other root method is unknown.
    if (interface == RootInterface || (interface.isEmpty() && (method == "Raise" || method == "Quit"))) {
        if (message.signature() != "")
            return error(InvalidArgs, "No arguments expected");
        if (method == "Raise")
            Run(FHooks.Raise);
        else if (method == "Quit")
            Run(FHooks.Quit);
        else
            known = false;
    } else if (interface == PlayerInterface || interface.isEmpty()) {
        // Names are checked here so an unknown name gets UnknownMethod, while a known name with a
        // bad signature gets InvalidArgs from CallPlayerMethod's false.
        static const QStringList methods{"Seek", "SetPosition", "PlayPause", "Play", "Pause", "Stop", "Next", "Previous"};
        if (!methods.contains(method))
            known = false;
        else if (!CallPlayerMethod(message))
            return error(InvalidArgs, "Wrong arguments for " + method);
    } else {
        known = false;
    }
    if (!known)
        return error("org.freedesktop.DBus.Error.UnknownMethod", "No such method: " + method);
    // Success replies carry no values; the immediate publish lets clients see e.g. a
    // PlaybackStatus change without waiting up to 500 ms.
    connection.send(message.createReply());
    PublishChanges();
    return true;
}

QString TMprisService::introspect(const QString&) const
{
    // Clients read signatures and access from this text, so it has to list the same methods and
    // properties that RootProperties, PlayerProperties and handleMessage serve.
    return R"(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/><method name="Quit"/>
  <property name="CanQuit" type="b" access="read"/>
  <property name="CanRaise" type="b" access="read"/>
  <property name="HasTrackList" type="b" access="read"/>
  <property name="Identity" type="s" access="read"/>
  <property name="SupportedUriSchemes" type="as" access="read"/>
  <property name="SupportedMimeTypes" type="as" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/><method name="Previous"/><method name="Pause"/>
  <method name="PlayPause"/><method name="Stop"/><method name="Play"/>
  <method name="Seek"><arg direction="in" type="x" name="Offset"/></method>
  <method name="SetPosition"><arg direction="in" type="o" name="TrackId"/><arg direction="in" type="x" name="Position"/></method>
  <signal name="Seeked"><arg type="x" name="Position"/></signal>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Rate" type="d" access="read"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Volume" type="d" access="readwrite"/>
  <property name="Position" type="x" access="read"/>
  <property name="MinimumRate" type="d" access="read"/>
  <property name="MaximumRate" type="d" access="read"/>
  <property name="CanGoNext" type="b" access="read"/>
  <property name="CanGoPrevious" type="b" access="read"/>
  <property name="CanPlay" type="b" access="read"/>
  <property name="CanPause" type="b" access="read"/>
  <property name="CanSeek" type="b" access="read"/>
  <property name="CanControl" type="b" access="read"/>
</interface>
)";
}
