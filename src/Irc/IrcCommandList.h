// TInfraredControl: the client of the infrared remote server (a lircd listening on TCP); it
// reads the server's button lines and runs the commands the user assigned to the buttons.
#pragma once

#include "Irc/InfraredActionList.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One button line of the server: "<hex code> <repeat counter> <button name> <remote name>".
struct TRemoteLine {
    std::string ButtonName;
    int RepeatCounter = 0;  // 0 for a new press, growing while the button is held
};

// The button name and repeat counter of line; none when the line is not a button line. The
// counter is hexadecimal, with or without a "0x" prefix, as the servers write it.
std::optional<TRemoteLine> ParseLine(std::string_view line);

inline constexpr uint16_t DefaultRemotePort = 8765;
// Longest line kept; longer ones are dropped unread up to their line break, so a server that
// never sends one cannot grow the buffer.
inline constexpr size_t MaxRemoteLineLength = 1024;
// Pauses before trying a lost server again: the first, doubled after each failure up to the longest.
inline constexpr int RemoteRetryFirstMs = 1000;
inline constexpr int RemoteRetryLongestMs = 30000;

class TInfraredControl : public QObject {
public:
    explicit TInfraredControl(bool autoConnect, uint16_t port = DefaultRemotePort);
    ~TInfraredControl() override;

    // Starts connecting (or keeps the live connection); true when a connection exists or is
    // being made. No server: false, nothing reported.
    bool Connect();
    // true when the socket is closed afterwards.
    bool Disconnect();

    // The received text of the server, in pieces as they arrive; the socket's read event calls it.
    void ReceiveText(std::string_view text);

    bool WasConnected = false;  // a connection has existed
    bool Connected = false;     // connected or connecting
    // While set, a lost or refused connection is tried again after growing pauses (a server
    // restarted); Disconnect clears it.
    bool KeepConnected = false;
    int RetryPauseMs() const { return FRetryPauseMs; }
    TInfraredActionList ActionList;
    int LastAction = -1;
    int LastRepeat = 0;
    uint16_t Port = DefaultRemotePort;
    std::function<void()> OnConnect;
    std::function<void()> OnDisconnect;
    std::function<void(int actionId)> OnCommand;

    // Bytes held of a line whose end has not arrived (at most MaxRemoteLineLength).
    size_t PendingSize() const { return FPending.size(); }

private:
    void SocketConnected();
    void SocketDisconnected();
    void SocketError();
    void SocketRead();
    void ReceiveLine(std::string_view line);
    void ScheduleRetry();

    QTcpSocket FSocket;
    std::string FPending;        // the start of a line whose end has not arrived
    bool FDiscarding = false;    // inside an over-long line, skipped up to its line break
    QTimer FRetry;
    int FRetryPauseMs = RemoteRetryFirstMs;
};
