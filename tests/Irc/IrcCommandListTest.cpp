// The remote-control client: its line reader as tables, and its socket against a local server
// that misbehaves.
#include "Irc/IrcCommandList.h"

#include "Actions/ActionTable.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

namespace {

// One row of the table: the input line, whether it parses, and, if it does, the expected button
// name and repeat counter.
struct ParseRow {
    const char* Name;
    const char* Line;
    bool Ok;
    const char* Button;
    int Repeat;
};

// The expected line shape is a hex code, a hex repeat counter (0x or 0X allowed), the button name
// and an optional remote name. A CR ends the line, so anything after it is ignored. A prefix on
// the code, a negative or int-overflowing counter, and a missing name are rejected.
const ParseRow ParseRows[] = {
    {"lircd press", "0000000000f40bf0 00 KEY_PLAY qtest", true, "KEY_PLAY", 0},
    {"lircd tenth repeat", "0000000000f40bf0 0a KEY_PLAY qtest", true, "KEY_PLAY", 10},
    {"prefixed counter", "02 0x0A Play remote", true, "Play", 10},
    {"upper-case prefix", "02 0X1f Play remote", true, "Play", 31},
    {"no remote name", "02 03 Play", true, "Play", 3},
    {"blanks and CR LF", "  02 01 Play remote\r\n", true, "Play", 1},
    {"text after a CR", "02 01 Play\r02 05 Other", true, "Play", 1},
    {"empty", "", false, "", 0},
    {"only a CR", "\r", false, "", 0},
    {"code not hex", "zz 00 Play remote", false, "", 0},
    {"code with prefix", "0x02 00 Play remote", false, "", 0},
    {"counter not hex", "02 0G Play remote", false, "", 0},
    {"counter negative", "02 -1 Play remote", false, "", 0},
    {"counter prefix without digits", "02 0x Play remote", false, "", 0},
    {"counter with a stray prefix", "02 1x0A Play remote", false, "", 0},
    {"counter beyond int", "02 123456789ab Play remote", false, "", 0},
    {"no button name", "02 00", false, "", 0},
    {"binary", "\x01\xff\xfe 00 \x80", false, "", 0},
};

TEST(ParseLine, ReadsTheButtonNameAndHexRepeatCounter)
{
    for (const ParseRow& row : ParseRows) {
        SCOPED_TRACE(row.Name);
        auto parsed = ParseLine(row.Line);
        // ASSERT stops the test at the first mismatch, so parsed is dereferenced below only when a
        // value was really returned.
        ASSERT_EQ(parsed.has_value(), row.Ok);
        if (row.Ok) {
            EXPECT_EQ(parsed->ButtonName, row.Button);
            EXPECT_EQ(parsed->RepeatCounter, row.Repeat);
        }
    }
}

TEST(InfraredActionList, KeepsTheFirstAssignmentOfANameAnyCase)
{
    TInfraredActionList list;
    // A name that already exists in another case still returns true, but the list keeps the first
    // id and adds no entry.
    EXPECT_TRUE(list.AddAssignment("Play", 1));
    EXPECT_TRUE(list.AddAssignment("PLAY", 2));
    EXPECT_TRUE(list.AddAssignment("Stop", 3));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ActionId(0), 1);
    EXPECT_EQ(list.IndexOfName("stop"), 1);
    // Out-of-range indexes give an empty name and id -1.
    EXPECT_EQ(list.Name(2), "");
    EXPECT_EQ(list.ActionId(-1), -1);
    // Unlike IndexOfName, ActionOfButton compares names exactly.
    EXPECT_EQ(list.ActionOfButton("play"), std::nullopt);  // presses compare exactly
    EXPECT_EQ(list.ActionOfButton("Play"), 1);

    TInfraredActionList copy;
    copy.AddAssignment("Old", 4);
    // Assign replaces the copy's contents, so "Old" is gone afterwards.
    copy.Assign(list);
    EXPECT_EQ(copy.Items(), list.Items());
    // Removal ignores case, so a second removal finds nothing and returns false.
    EXPECT_TRUE(copy.RemoveAssignment("PLAY"));
    EXPECT_FALSE(copy.RemoveAssignment("PLAY"));
    EXPECT_EQ(copy.Count(), 1);
}

class RemoteLines : public ::testing::Test {
protected:
    // The comma operator runs TestApp() before Control is constructed, and false is the only
    // argument Control receives.
    RemoteLines() : Control((TestApp(), false))
    {
        Control.ActionList.AddAssignment("REW", 60);   // "Rewind 15s": repeatable
        Control.ActionList.AddAssignment("FULL", 6);   // "Full Screen": not repeatable
        Control.ActionList.AddAssignment("UP", 20);    // "&Louder": four steps a press
        Control.ActionList.AddAssignment("GONE", 9999);  // no such command
        // Commands records every command id in the order it ran.
        Control.OnCommand = [this](int id) { Commands.push_back(id); };
    }
    std::vector<int> Receive(const std::string& text)
    {
        Commands.clear();
        Control.ReceiveText(text);
        return Commands;
    }

    TInfraredControl Control;
    std::vector<int> Commands;
};

TEST_F(RemoteLines, RunTheAssignedCommandsByTheRepeatRules)
{
    struct Row {
        const char* Name;
        std::string Text;
        std::vector<int> Commands;
    };
    // A counter above 00 is a held button. Rewind runs on each repeat, while Full Screen ignores
    // repeats unless another button came in between. Each line with counter 00 is a new press.
    // Louder runs four times per press. Lower-case "rew", an unassigned name and the id 9999 run
    // nothing.
    const Row rows[] = {
        {"held rewind repeats", "1 00 REW r\n1 01 REW r\n1 02 REW r\n", {60, 60, 60}},
        {"held full screen fires once", "1 00 FULL r\n1 01 FULL r\n1 0a FULL r\n", {6}},
        {"two presses of full screen", "1 00 FULL r\n1 00 FULL r\n", {6, 6}},
        {"one press of louder", "1 00 UP r\n", {20, 20, 20, 20}},
        {"another button between", "1 00 FULL r\n1 00 REW r\n1 01 FULL r\n", {6, 60, 6}},
        {"unknown buttons and commands", "1 00 rew r\n1 00 NOPE r\n1 00 GONE r\n", {}},
        {"a bad line is skipped alone", "1 00 REW r\ngarbage\n1 01 REW r\n", {60, 60}},
        {"empty lines", "\n\r\n1 00 REW r\n\n", {60}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The repeat state is reset between rows, so a row's first line is never taken as a repeat
        // of the previous row's last.
        Control.LastAction = -1;
        Control.LastRepeat = 0;
        EXPECT_EQ(Receive(row.Text), row.Commands);
    }
}

TEST_F(RemoteLines, JoinALineSplitAcrossReads)
{
    // Text without a newline stays pending. The command runs only when "\n" completes the line,
    // and the bytes after it start the next line.
    EXPECT_EQ(Receive("1 00 R"), std::vector<int>{});
    EXPECT_EQ(Receive("EW r"), std::vector<int>{});
    EXPECT_EQ(Receive("\n1 00 FU"), std::vector<int>{60});
    EXPECT_EQ(Receive("LL r\n"), std::vector<int>{6});
}

TEST_F(RemoteLines, DropOverlongLinesAndKeepTheBufferBounded)
{
    // Each chunk is 1 MiB with no newline, so the buffer would grow to 10 MiB if it kept
    // everything.
    std::string chunk(1 << 20, 'A');
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Receive(chunk), std::vector<int>{});
        EXPECT_LE(Control.PendingSize(), MaxRemoteLineLength);
    }
    // The 10 MB line ends; its tail, though short, belongs to it and is dropped too.
    EXPECT_EQ(Receive("1 00 REW r\n1 00 FULL r\n"), std::vector<int>{6});
    // This line is over 100000 characters, so it is dropped whole, including its valid-looking
    // start, and only the following line runs.
    EXPECT_EQ(Receive("1 00 REW r" + std::string(100000, ' ') + "x\n1 01 REW r\n"), std::vector<int>{60});

    std::string garbage;
    for (int i = 0; i < 200000; ++i)
        garbage += char((unsigned(i) * 7919u) % 256);
    Receive(garbage);
    EXPECT_LE(Control.PendingSize(), MaxRemoteLineLength);
    // The leading "\n" ends whatever partial line the garbage left, so the UP press parses and
    // runs its four steps.
    EXPECT_EQ(Receive("\n1 00 UP r\n").size(), 4u);
}

}  // namespace

namespace {

// A local server that misbehaves on purpose; the client under test connects to it.
class BadServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        // Port 0 lets the system pick a free port, which is then given to the client.
        ASSERT_TRUE(Server.listen(QHostAddress::LocalHost, 0));
        Control = std::make_unique<TInfraredControl>(false, Server.serverPort());
        Control->ActionList.AddAssignment("UP", 20);
        Control->OnCommand = [this](int) { ++Commands; };
        ASSERT_TRUE(Control->Connect());
        // Waits until the server has the connection queued and the client has marked itself
        // connected; Peer is then the server's end of that connection.
        ASSERT_TRUE(ProcessUntil([this] { return Server.hasPendingConnections() && Control->WasConnected; }));
        Peer = Server.nextPendingConnection();
    }

    // Writes everything, letting the client read meanwhile (its read buffer is bounded).
    void Send(const QByteArray& bytes)
    {
        Peer->write(bytes);
        // Allows up to 60 s for the client to drain large writes.
        ASSERT_TRUE(ProcessUntil([this] { return Peer->bytesToWrite() == 0; }, 60000));
    }

    QTcpServer Server;
    QTcpSocket* Peer = nullptr;
    std::unique_ptr<TInfraredControl> Control;
    int Commands = 0;
};

TEST_F(BadServer, FloodsAndGarbageLeaveTheClientBoundedAndWorking)
{
    // 10 MiB with no newline: the client must keep only a bounded tail while it waits for a line
    // end.
    Send(QByteArray(10 << 20, 'x'));
    EXPECT_LE(Control->PendingSize(), MaxRemoteLineLength);
    QByteArray garbage;
    for (int i = 0; i < 1 << 20; ++i)
        garbage += char((unsigned(i) * 7919u) >> 3);
    Send(garbage + "\n" + QByteArray(100000, 'y') + "\n");
    EXPECT_LE(Control->PendingSize(), MaxRemoteLineLength);
    EXPECT_EQ(Commands, 0);

    // Ten thousand presses at once: each runs (a new press each time), none is lost.
    QByteArray presses;
    for (int i = 0; i < 10000; ++i)
        presses += "1 00 UP r\n";
    Send(presses);
    // Every press has counter 00 and so counts as new, and UP runs four times per press: 10000 × 4
    // = 40000.
    EXPECT_TRUE(ProcessUntil([this] { return Commands == 40000; })) << Commands;
    EXPECT_TRUE(Control->Connected);
}

TEST_F(BadServer, ASilentServerKeepsTheConnectionAndItsClosingIsNoError)
{
    // 300 ms with no data must not drop the connection.
    ProcessFor(300);
    EXPECT_TRUE(Control->Connected);
    EXPECT_EQ(Commands, 0);
    bool disconnected = false;
    // The callback is set before the peer closes, so the disconnect cannot be missed.
    Control->OnDisconnect = [&] { disconnected = true; };
    Peer->close();
    EXPECT_TRUE(ProcessUntil([&] { return disconnected; }));
    EXPECT_FALSE(Control->Connected);
    // WasConnected stays true after the connection ends, unlike Connected.
    EXPECT_TRUE(Control->WasConnected);
}

}  // namespace
