// The remote-control client: reads the server's lines and runs the assigned commands.
#include "Irc/IrcCommandList.h"

#include "Actions/ActionTable.h"
#include "qlib/TextTools.h"

#include <QHostAddress>

#include <algorithm>
#include <cctype>

namespace {

// Whole text as a non-negative number in base; none for an empty text, a stray character or a
// value beyond int.
std::optional<long long> ReadNumber(std::string_view text, int base, long long limit)
{
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::string_view NextToken(std::string_view& rest)
{
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find(' ');
    std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return token;
}

bool IsHexCode(std::string_view token)
{
    if (token.empty())
        return false;
    for (char c : token)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

std::optional<TRemoteLine> ParseLine(std::string_view line)
{
    std::string text = Trim(line);
    text = text.substr(0, text.find('\r'));
    std::string_view rest = text;
    // Codes are as wide as the remote's protocol (64 bits from lircd): only their form counts.
    if (!IsHexCode(NextToken(rest)))
        return std::nullopt;
    std::string counter = UpperCase(NextToken(rest));
    size_t x = counter.find('X');
    std::string_view digits = counter;
    if (x != std::string::npos) {
        if (counter.substr(0, x) != "0")
            return std::nullopt;
        digits.remove_prefix(x + 1);
    }
    std::optional<long long> repeat = ReadNumber(digits, 16, 0x7FFFFFFF);
    std::string_view name = NextToken(rest);
    if (!repeat || name.empty())
        return std::nullopt;
    return TRemoteLine{std::string(name), int(*repeat)};
}

TInfraredControl::TInfraredControl(bool autoConnect, uint16_t port) : Port(port)
{
    // Qt stops reading from the connection while this much is unread, so a flooding server
    // is held back by TCP instead of filling memory.
    FSocket.setReadBufferSize(64 * 1024);
    connect(&FSocket, &QTcpSocket::connected, this, &TInfraredControl::SocketConnected);
    connect(&FSocket, &QTcpSocket::disconnected, this, &TInfraredControl::SocketDisconnected);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TInfraredControl::SocketError);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TInfraredControl::SocketRead);
    FRetry.setSingleShot(true);
    connect(&FRetry, &QTimer::timeout, this, [this] {
        if (KeepConnected)
            Connect();
    });
    if (autoConnect)
        Connect();
}

TInfraredControl::~TInfraredControl()
{
    // Closing the socket must not call back into an owner that is going away.
    FSocket.disconnect(this);
}

bool TInfraredControl::Connect()
{
    if (FSocket.state() != QAbstractSocket::UnconnectedState) {
        Connected = true;
        return true;
    }
    FPending.clear();
    FDiscarding = false;
    FSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
    Connected = FSocket.state() != QAbstractSocket::UnconnectedState;
    return Connected;
}

bool TInfraredControl::Disconnect()
{
    KeepConnected = false;
    FRetry.stop();
    FSocket.abort();
    Connected = FSocket.state() != QAbstractSocket::UnconnectedState;
    return !Connected;
}

void TInfraredControl::SocketConnected()
{
    Connected = WasConnected = true;
    FRetry.stop();
    FRetryPauseMs = RemoteRetryFirstMs;
    if (OnConnect)
        OnConnect();
}

void TInfraredControl::SocketDisconnected()
{
    Connected = false;
    ScheduleRetry();
    if (OnDisconnect)
        OnDisconnect();
}

void TInfraredControl::ScheduleRetry()
{
    if (!KeepConnected || FRetry.isActive())
        return;
    FRetry.start(FRetryPauseMs);
    FRetryPauseMs = std::min(FRetryPauseMs * 2, RemoteRetryLongestMs);
}

void TInfraredControl::SocketError()
{
    // A refused or broken connection is not reported: the menu's check mark shows it.
    bool wasConnecting = Connected;
    Connected = FSocket.state() != QAbstractSocket::UnconnectedState;
    if (!Connected) {
        ScheduleRetry();
        if (wasConnecting && OnDisconnect)
            OnDisconnect();
    }
}

void TInfraredControl::SocketRead()
{
    QByteArray data = FSocket.readAll();
    ReceiveText(std::string_view(data.constData(), size_t(data.size())));
}

void TInfraredControl::ReceiveText(std::string_view text)
{
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        if (!FDiscarding) {
            if (FPending.size() + piece.size() > MaxRemoteLineLength) {
                FPending.clear();
                FDiscarding = true;
            } else {
                FPending.append(piece);
            }
        }
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
        if (!FDiscarding)
            ReceiveLine(FPending);
        FPending.clear();
        FDiscarding = false;
    }
}

void TInfraredControl::ReceiveLine(std::string_view line)
{
    // A line that is not a button line is skipped; the lines after it still count.
    std::optional<TRemoteLine> parsed = ParseLine(line);
    if (!parsed)
        return;
    std::optional<int> actionId = ActionList.ActionOfButton(parsed->ButtonName);
    if (!actionId)
        return;
    bool repeat = *actionId == LastAction && parsed->RepeatCounter > LastRepeat;
    LastAction = *actionId;
    LastRepeat = parsed->RepeatCounter;
    const TPlayerAction* action = FindAction(*actionId);
    if (!action || (repeat && !action->Repeatable) || !OnCommand)
        return;
    for (int i = 0; i < action->RepeatCount; ++i)
        OnCommand(*actionId);
}
