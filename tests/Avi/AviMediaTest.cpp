// TAviFix and the qorva avi commands on AVI files made by ffmpeg and damaged by the tests;
// the repaired files are read and sought in by ffprobe.
#include "Avi/AviFix.h"
#include "Platform/Video/VideoDecompressor.h"

#include "AviBytes.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <random>

namespace {

// Repairs path with every question answered by answer; the log lines go to log.
bool Repair(const std::string& path, TRepairOptions options, bool answer, std::vector<std::string>* log = nullptr)
{
    // The stub accepts the options prompt without touching the options it is handed, and gives the
    // same fixed answer to every yes/no question. A test can therefore only ever say yes to all
    // questions or no to all of them.
    struct Answers : TAviFixQuestions {
        bool Answer;
        bool AskOptions(TRepairOptions&, bool) override { return true; }
        bool AskYesNo(const std::string&, const std::string&, bool) override { return Answer; }
    } answers;
    answers.Answer = answer;
    TAviFix fix(path);
    fix.RepairOptions = options;
    fix.Questions = &answers;
    // The lambda copies the log pointer, so a null log silently drops every scan message. The
    // pointer is only used while fix is alive, which ends when this function returns.
    fix.OnScanMessage = [log](const std::string& text) {
        if (log)
            log->push_back(text);
    };
    // The result is fix.Repair() itself. NoToTheQuestionsLeavesTheFileAsItWas relies on it being
    // false when a cut file is answered no.
    return fix.Repair();
}

// The fixture files are generated once per suite into a shared folder and read by every AviMedia
// test. ffmpeg with libmp3lame and libx264 must be runnable from the shell, because a nonzero exit
// fails the suite setup.
class AviMedia : public testing::Test {
protected:
    // MPEG-4 Part 2 (XVID) with MP3, a key frame every 12 frames; MJPEG with two PCM streams;
    // H.264 with B-frames.
    static void SetUpTestSuite()
    {
        // Fixtures is a static pointer because SetUpTestSuite is static. It is created here and
        // deleted in TearDownTestSuite.
        Fixtures = new TempFolder;
        // Two seconds at 25 fps gives 50 video frames at 160x120. -nostdin keeps ffmpeg off the
        // test's standard input, and -y overwrites an existing output.
        std::string common = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:d=2 ";
        ASSERT_EQ(std::system((common + "-f lavfi -i sine=d=2 -c:v mpeg4 -vtag XVID -g 12 -c:a libmp3lame " +
                               ShellQuote(*Fixtures / "xvid.avi"))
                                  .c_str()),
                  0);
        // The two sine inputs are mapped beside the video, so the file carries streams 00, 01 and
        // 02. The 02wb check at the end of SoundFilesGetTheIndexTheirWriterGaveThem depends on
        // that third stream.
        ASSERT_EQ(std::system((common + "-f lavfi -i sine=d=2 -f lavfi -i sine=f=880:d=2 -map 0 -map 1 -map 2 "
                                        "-c:v mjpeg -c:a pcm_s16le " +
                               ShellQuote(*Fixtures / "mjpeg.avi"))
                                  .c_str()),
                  0);
        ASSERT_EQ(std::system((common + "-c:v libx264 -g 12 " + ShellQuote(*Fixtures / "h264.avi")).c_str()), 0);
        RouteVideoLibraryLogToTrace();
    }
    static void TearDownTestSuite() { delete Fixtures; }

    // Each call reads the file anew, so a test may change the returned bytes freely.
    static std::string Fixture(const std::string& name) { return ReadAll(*Fixtures / (name + ".avi")); }

    // ffprobe reads every indexed packet, and a seek to 1 s lands on a video key frame before it.
    static void ExpectPlayableAndSeekable(const std::string& path, size_t indexed)
    {
            // The command prints one stream_index per packet, one per line. Because stderr is
            // merged in, any ffprobe error text ends up in the same string.
            std::string packets = CommandOutput("ffprobe -v error -show_entries packet=stream_index -of csv=p=0 " +
                                      ShellQuote(path) + " 2>&1");
        // Only the digits 0 to 3 and newlines may appear, so any error message from ffprobe fails
        // this check.
        EXPECT_EQ(packets.find_first_not_of("0123\n"), std::string::npos) << packets.substr(0, 400);
        // Each line is one packet, and at least 90% of the index must be readable. For example,
        // indexed = 120 requires at least 108 lines, because of integer division.
        EXPECT_GE(std::count(packets.begin(), packets.end(), '\n'), long(indexed) * 9 / 10);
        // ffprobe seeks to 1 s and reads 0.2 s of the first video stream. The first line printed
        // is the packet the seek landed on.
        std::string seek = CommandOutput("ffprobe -v error -read_intervals 1%+0.2 -select_streams v:0 -show_entries "
                                   "packet=pts_time,flags -of csv=p=0 " + ShellQuote(path) + " 2>&1");
        double time = 0;
        char flags[8] = {};
        // flags has eight zeroed bytes and %7s reads at most seven, so the string is always
        // terminated. A leading K marks a key frame.
        ASSERT_EQ(std::sscanf(seek.c_str(), "%lf,%7s", &time, flags), 2) << seek;
        EXPECT_EQ(flags[0], 'K') << seek;
        // With -g 12 at 25 fps, key frames fall every 0.48 s, so the last one at or before 1 s is
        // at 0.96 s. The lower bound rejects a seek that fell back to the very start.
        EXPECT_GT(time, 0.3);
        EXPECT_LE(time, 1.0);
    }

    static TempFolder* Fixtures;
};

TempFolder* AviMedia::Fixtures = nullptr;

const TRepairOptions Defaults = {true, false, false, true, true, true};

// Lines must match whole and exactly, leading spaces included, as in " - bad frames:1".
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(AviMedia, SoundFilesGetTheIndexTheirWriterGaveThem)
{
    for (std::string name : {"xvid", "mjpeg", "h264"}) {
        SCOPED_TRACE(name);
        std::string original = Fixture(name);
        // The reference index must have one entry per movi chunk. Only then does byte equality
        // below prove that the repair rebuilt an entry for every chunk.
        std::vector<TestIndexEntry> reference = Idx1Entries(original);
        ASSERT_EQ(reference.size(), MoviChunks(original).size());
        // With idx1 present, the repair must keep the index. Without it, the repair must rebuild
        // the same bytes ffmpeg wrote.
        for (bool withIndex : {true, false}) {
            TempFolder folder;
            std::string path = folder / "file.avi";
            WriteAll(path, withIndex ? original : WithoutIdx1(original));
            std::vector<std::string> log;
            ASSERT_TRUE(Repair(path, Defaults, false, &log));
            EXPECT_TRUE(Contains(log, " - all frames are correct"));
            EXPECT_TRUE(Contains(log, " - no freezed frames"));
            // Same chunks, same key frames as ffmpeg's own index, and nothing behind it.
            EXPECT_EQ(ReadAll(path), original);
        }
    }
    // The fixture shows the edge cases: odd-sized chunks with a pad byte, a zero-length frame,
    // predicted frames between the key frames, a third stream.
    auto xvid = Idx1Entries(Fixture("xvid"));
    // A Flags value of 0 marks an entry without the key-frame bit, which is 16 as tested in the
    // key-frame search of the next-key-frame damage. These checks keep the byte equality above
    // meaningful for these cases.
    EXPECT_TRUE(std::any_of(xvid.begin(), xvid.end(), [](auto& e) { return e.Length % 2 == 1; }));
    EXPECT_TRUE(std::any_of(xvid.begin(), xvid.end(), [](auto& e) { return e.Id == "00dc" && e.Length == 0; }));
    EXPECT_TRUE(std::any_of(xvid.begin(), xvid.end(), [](auto& e) { return e.Id == "00dc" && e.Length && !e.Flags; }));
    auto mjpeg = Idx1Entries(Fixture("mjpeg"));
    EXPECT_TRUE(std::any_of(mjpeg.begin(), mjpeg.end(), [](auto& e) { return e.Id == "02wb"; }));
}

// One damage: the damaged file made from the sound one (without index) and the index its
// repair must give, derived from ffmpeg's own index of the sound file.
struct Damage {
    const char* Name;
    const char* Fixture;
    std::function<std::string(std::string bytes, std::vector<TestIndexEntry>& expected)> Apply;
    TRepairOptions Options = Defaults;
    std::vector<std::string> LogLines = {};
};

// The end is the 8-byte header plus the data, plus one pad byte when the size is odd. For example,
// Position 1000 and Size 37 give 1000 + 8 + 37 + 1 = 1046.
size_t ChunkEnd(const TestChunk& chunk)
{
    return chunk.Position + 8 + chunk.Size + (chunk.Size & 1);
}

// Inserts 37 bytes right behind chunk number chunk. It grows the movi list size to cover them and
// shifts later offsets by 37. The damaged chunk's own entry is then removed.
std::string InsertGarbage(std::string bytes, size_t chunk, std::vector<TestIndexEntry>& expected)
{
    size_t movi = MoviPosition(bytes);
    size_t at = ChunkEnd(MoviChunks(bytes)[chunk]);
    bytes.insert(at, std::string("\x13\x57\x9b\xdf\x02\x46\x8a\xce\x11\x33\x55\x77\x99\xbb\xdd\xff\x10\x32\x54\x76"
                                 "\x98\xba\xdc\xfe\x01\x23\x45\x67\x89\xab\xcd\xef\x0f\x1e\x2d\x3c\x4b",
                                 37));
    // The movi list size sits four bytes before MoviPosition. Without this growth, the list would
    // end 37 bytes before its last chunk.
    PutLE32(bytes, movi - 4, GetLE32(bytes, movi - 4) + 37);
    // The shift runs before the erase so that i still uses the original chunk numbers. Erasing
    // first would shift the wrong entries.
    for (size_t i = chunk + 1; i < expected.size(); ++i)
        expected[i].Offset += 37;
    expected.erase(expected.begin() + long(chunk));  // the frame in front of the damage goes too
    return bytes;
}

// Overwrites the data of the video frames number first, first+1 (counting non-empty video chunks).
std::string OverwriteFrames(std::string bytes, size_t first, std::vector<TestIndexEntry>& expected, bool zeroes)
{
    // The fixed seed gives the same overwrite bytes on every run.
    std::mt19937 random(3);
    auto chunks = MoviChunks(bytes);
    // i counts all chunks and also indexes expected, which relies on the index listing the chunks
    // one to one. frame counts only non-empty 00dc chunks.
    for (size_t i = 0, frame = 0; i < chunks.size(); ++i) {
        if (chunks[i].Id != "00dc" || !chunks[i].Size)
            continue;
        if (frame == first || frame == first + 1) {
            for (size_t b = 0; b < chunks[i].Size; ++b)
                bytes[chunks[i].Position + 8 + b] = zeroes ? '\0' : char(random());
            // The overwritten frames must stay in the file. The repair is expected to mark them
            // with a zero index length.
            expected[i].Length = 0;
        }
        ++frame;
    }
    return bytes;
}

// Entries without Options or LogLines use Defaults and check no log line.
const Damage Damages[] = {
    {"garbage between frames", "xvid",
     [](std::string bytes, auto& expected) { return InsertGarbage(bytes, 5, expected); },
     Defaults,
     {"Found bad video frame number 6", "Skipped frame number 6", " - bad frames:1", " - skipped frames:1"}},
    {"garbage with two audio streams", "mjpeg",
     [](std::string bytes, auto& expected) { return InsertGarbage(bytes, 10, expected); }},
    {"garbage, then up to the next key frame", "xvid",
     [](std::string bytes, auto& expected) {
         // After the erase, entry 5 is the first chunk behind the garbage. Entries are dropped up
         // to the next video key frame (flag 16), and the loop needs such a frame to exist.
         bytes = InsertGarbage(bytes, 5, expected);
         size_t i = 5;
         while (!(expected[i].Id == "00dc" && expected[i].Flags == 16))
             expected.erase(expected.begin() + long(i));
         return bytes;
     },
     {true, true, false, true, true, false},
     {"Searching for first video key frame"}},
    {"cut between chunks", "xvid",
     [](std::string bytes, auto& expected) {
         // The file ends exactly behind chunk 39, so its 40 entries, numbers 0 to 39, all stay.
         expected.resize(40);
         return bytes.substr(0, ChunkEnd(MoviChunks(bytes)[39]));
     },
     Defaults,
     {"Read error at frame number 40", "Data is uncomplete."}},
    {"cut inside a chunk", "xvid",
     [](std::string bytes, auto& expected) {
         expected.resize(39);
         // The cut lands 30 bytes into chunk 40. Only 39 entries are kept, so the complete chunk
         // 39 in front of the damage is dropped as well, as in InsertGarbage.
         return bytes.substr(0, ChunkEnd(MoviChunks(bytes)[39]) + 30);
     }},
    {"zeroed frames", "xvid",
     [](std::string bytes, auto& expected) { return OverwriteFrames(bytes, 5, expected, true); },
     Defaults,
     {" - freezed frames (video): 2", " - defreezed video frames: full"}},
    {"undecodable frames", "xvid",
     [](std::string bytes, auto& expected) { return OverwriteFrames(bytes, 8, expected, false); }},
    {"undecodable MJPEG frames", "mjpeg",
     [](std::string bytes, auto& expected) { return OverwriteFrames(bytes, 20, expected, false); }},
    {"idx1 inside the declared movi list", "xvid",
     [](std::string bytes, auto&) {
         // Appends a 64-byte idx1 of filler and a further 00dc chunk, then stretches the movi size
         // over both. expected is left alone, so the repair must drop both from the index.
         std::string withIndex = bytes + Chunk("idx1", std::string(64, '\x7f')) + Chunk("00dc", "after");
         size_t movi = MoviPosition(withIndex);
         PutLE32(withIndex, movi - 4, uint32_t(withIndex.size() - movi));
         return withIndex;
     }},
};

// Each damage is applied to the fixture with idx1 removed and repaired with yes to every question.
// The new index must equal the expected one, and the file must play and seek in ffprobe.
TEST_F(AviMedia, DamagedFilesRepairToPlayableSeekableFiles)
{
    for (const Damage& damage : Damages) {
        SCOPED_TRACE(damage.Name);
        std::string original = Fixture(damage.Fixture);
        std::vector<TestIndexEntry> expected = Idx1Entries(original);
        std::string damaged = damage.Apply(WithoutIdx1(original), expected);
        TempFolder folder;
        std::string path = folder / "damaged.avi";
        WriteAll(path, damaged);

        std::vector<std::string> log;
        ASSERT_TRUE(Repair(path, damage.Options, true, &log));
        for (const auto& line : damage.LogLines)
            EXPECT_TRUE(Contains(log, line)) << line;
        std::string repaired = ReadAll(path);
        EXPECT_EQ(Idx1Entries(repaired), expected);
        // moviEnd comes from the damaged file's declared list size. The repaired file must end
        // there, after one pad byte if moviEnd is odd, an 8-byte idx1 header and 16 bytes per
        // entry. For example, moviEnd 100001 with 120 entries gives 100001 + 1 + 8 + 1920 =
        // 101930.
        size_t moviEnd = MoviPosition(damaged) + GetLE32(damaged, MoviPosition(damaged) - 4);
        EXPECT_EQ(repaired.size(), moviEnd + moviEnd % 2 + 8 + 16 * expected.size());
        ExpectPlayableAndSeekable(path, expected.size());
    }
}

// Damage in one frame of a film with a key frame every 10 frames: the decoder recovers at the
// next key frame, so only frames before it may lose their length, and none from it on.
TEST(AviRecovery, DecodingRecoversAtTheNextKeyFrame)
{
    TempFolder folder;
    // Four seconds at 25 fps gives 100 frames, hence the assertion of more than 90 non-empty video
    // frames.
    const std::string common = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=25:d=4 ";
    const std::pair<const char*, const char*> codecs[] = {
        {"xvid", "-c:v mpeg4 -vtag XVID -g 10"},
        {"dx50", "-c:v mpeg4 -vtag DX50 -g 10 -bf 2"},
        {"div3", "-c:v msmpeg4 -vtag DIV3 -g 10"},
        {"h264", "-c:v libx264 -g 10 -keyint_min 10 -sc_threshold 0"},
    };
    enum { Zeroed, Flipped, GarbageAcrossChunks, FirstFrame };
    RouteVideoLibraryLogToTrace();
    for (const auto& [name, encoding] : codecs) {
        std::string clean = folder / (std::string(name) + ".avi");
        ASSERT_EQ(std::system((common + encoding + " " + ShellQuote(clean)).c_str()), 0);
        std::string original = WithoutIdx1(ReadAll(clean));
        // reference is indexed by chunk number, like chunks, which again assumes one idx1 entry
        // per movi chunk.
        std::vector<TestIndexEntry> reference = Idx1Entries(ReadAll(clean));
        auto chunks = MoviChunks(original);
        std::vector<size_t> video;  // chunk numbers of the non-empty video frames
        for (size_t i = 0; i < chunks.size(); ++i)
            if (chunks[i].Id == "00dc" && chunks[i].Size > 0)
                video.push_back(i);
        ASSERT_GT(video.size(), 90u) << name;

        for (int kind : {Zeroed, Flipped, GarbageAcrossChunks, FirstFrame}) {
            SCOPED_TRACE(std::string(name) + " damage " + std::to_string(kind));
            std::string damaged = original;
            // The damaged frame is the video frame 45% of the way in, for example video[45] of
            // 100, or the first video frame for FirstFrame. A key frame there is swapped for the
            // next video frame.
            size_t hit = kind == FirstFrame ? video[0] : video[video.size() * 45 / 100];
            if (hit == video[video.size() * 45 / 100] && (reference[hit].Flags & 16))
                hit = video[video.size() * 45 / 100 + 1];  // damage a predicted frame
            const TestChunk& chunk = chunks[hit];
            size_t data = chunk.Position + 8;
            std::mt19937 random(7);
            // The middle half of the data is zeroed. For example, Size 800 clears bytes 200 to
            // 599.
            if (kind == Zeroed || kind == FirstFrame)
                std::fill_n(damaged.begin() + long(data + chunk.Size / 4), chunk.Size / 2, '\0');
            else if (kind == Flipped)
                for (int i = 0; i < 6; ++i)
                    damaged[data + 8 + random() % (chunk.Size - 8)] ^= char(1 << (random() % 8));
            else  // from the middle of the frame over the next chunk headers
                std::fill_n(damaged.begin() + long(data + chunk.Size / 2), 3000, '\x5a');
            std::string path = folder / "damaged.avi";
            WriteAll(path, damaged);
            std::vector<std::string> log;
            // These are the same values as Defaults.
            TRepairOptions defaults = {true, false, false, true, true, true};
            ASSERT_TRUE(Repair(path, defaults, true, &log));

            // The first key frame at or behind the damaged one's successor ends the damage's reach.
            size_t nextKey = hit + 1;
            while (nextKey < chunks.size() && !(chunks[nextKey].Id == "00dc" && (reference[nextKey].Flags & 16)))
                ++nextKey;
            ASSERT_LT(nextKey, chunks.size());
            size_t keyOffset = reference[nextKey].Offset;
            int neutralised = 0;
            // Every repaired entry must match a reference entry by offset, so no chunk is added or
            // moved. Any entry whose length changed must have dropped to 0 and must lie in
            // [damaged frame, next key frame).
            for (const TestIndexEntry& entry : Idx1Entries(ReadAll(path))) {
                auto same = std::find_if(reference.begin(), reference.end(),
                                         [&](const TestIndexEntry& r) { return r.Offset == entry.Offset; });
                ASSERT_NE(same, reference.end());
                if (entry.Length == same->Length)
                    continue;
                EXPECT_EQ(entry.Length, 0u);
                EXPECT_GE(entry.Offset, reference[hit].Offset) << "a frame before the damage lost its length";
                EXPECT_LT(entry.Offset, keyOffset) << "a frame behind the next key frame lost its length";
                ++neutralised;
            }
            // Only chunks from hit up to nextKey may be neutralised. For example, hit 110 and
            // nextKey 118 allow at most 8.
            EXPECT_LE(neutralised, int(nextKey - hit)) << log.size();
            // The film plays through: ffprobe reads every video frame, and a seek to 3 s lands
            // on the key frame at 2.8 s (one every 0.4 s).
            std::string packets = CommandOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                                "stream=nb_read_packets -of csv=p=0 " + ShellQuote(path) + " 2>/dev/null");
            // Twelve frames of slack are allowed for frames lost to the damage.
            EXPECT_GE(std::atoi(packets.c_str()), int(video.size()) - 12) << packets;
            std::string seek = CommandOutput("ffprobe -v error -read_intervals 3%+0.1 -select_streams v:0 "
                                             "-show_entries packet=dts_time,flags -of csv=p=0 " + ShellQuote(path) +
                                             " 2>/dev/null");
            double time = 0;
            char flags[8] = {};
            ASSERT_EQ(std::sscanf(seek.c_str(), "%lf,%7s", &time, flags), 2) << seek;
            EXPECT_EQ(flags[0], 'K') << seek;
            // The 0.25 s tolerance is less than the 0.4 s key spacing, so neither 2.4 s nor 3.2 s
            // passes.
            EXPECT_NEAR(time, 2.8, 0.25) << seek;
        }
    }
}

// A repair killed at any moment leaves a file that the next repair mends to exactly what an
// uninterrupted repair gives: the frames are never touched, and an index half written behind
// the movi list is simply written again.
TEST(AviCrashSafety, RepairKilledAtAnyMomentIsCompletedByTheNextOne)
{
    TempFolder folder;
    std::string made = folder / "made.avi";
    // Eight seconds at 3 Mbit/s makes a repair long enough for the kills below to land at
    // different stages.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25:d=8 -f lavfi "
                           "-i sine=d=8 -c:v mpeg4 -vtag XVID -b:v 3M -g 50 -c:a libmp3lame " + ShellQuote(made)).c_str()),
              0);
    // The index lost and some garbage in the film.
    std::string damaged = WithoutIdx1(ReadAll(made));
    auto chunks = MoviChunks(damaged);
    // 5000 bytes are overwritten starting 40 bytes into the chunk a third of the way through the
    // list.
    std::fill_n(damaged.begin() + long(chunks[chunks.size() / 3].Position + 40), 5000, '\x33');
    std::string reference = folder / "reference.avi";
    WriteAll(reference, damaged);
    // took, the time of one uninterrupted repair, bounds the kill delays below.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProgram("qorva", {"avi", "repair", reference, "--yes"}).ExitCode, 0);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::string repaired = ReadAll(reference);
    const size_t moviEnd = MoviPosition(damaged) + GetLE32(damaged, MoviPosition(damaged) - 4);
    // A longer file shows that the uninterrupted repair wrote an index behind the movi list.
    ASSERT_GT(repaired.size(), moviEnd);

    // Each interrupted file must be mended by one more full repair, with exit code 0, to exactly
    // the bytes of the uninterrupted repair.
    auto repairAgain = [&](const std::string& path, const std::string& what) {
        ProgramResult again = RunProgram("qorva", {"avi", "repair", path, "--yes"});
        EXPECT_EQ(again.ExitCode, 0) << what << ": " << again.Errors;
        EXPECT_TRUE(ReadAll(path) == repaired) << what;
    };
    // Killed while starting, scanning or writing, at moments spread over a whole repair.
    std::mt19937 random(11);
    std::string path = folder / "film.avi";
    std::string qorva = std::string(QORVA_BIN_DIR) + "/qorva";
    for (int round = 0; round < 8; ++round) {
        WriteAll(path, damaged);
        // fork and exec are used directly so the parent holds the child's pid to kill.
        pid_t child = fork();
        // In the child, output goes to /dev/null. If exec fails, _exit(127) leaves without running
        // the parent's exit handlers.
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(qorva.c_str(), "qorva", "avi", "repair", path.c_str(), "--yes", nullptr);
            _exit(127);
        }
        // The delay is drawn from 0 to took milliseconds. The +1 avoids taking a remainder by zero
        // when took is 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (took.count() + 1)));
        // SIGKILL cannot be caught, so the repair stops wherever it is. waitpid reaps the child
        // before the file is repaired again.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        repairAgain(path, "killed after round " + std::to_string(round));
    }
    // Killed inside the index write: any part of the index written over what was behind the
    // movi list, the file not cut yet.
    for (size_t written : {size_t(1), size_t(9), (repaired.size() - moviEnd) / 2, repaired.size() - moviEnd}) {
        // The damaged file is followed by 64 filler bytes. The first written bytes of the repaired
        // tail overwrite them. For example, 9 bytes leaves 55 filler bytes behind, and a longer
        // write grows the file.
        std::string torn = damaged + std::string(64, '\x7e');
        torn.replace(moviEnd, std::min(written, torn.size() - moviEnd), repaired, moviEnd, written);
        WriteAll(path, torn);
        repairAgain(path, std::to_string(written) + " bytes of the index written");
    }
}

TEST_F(AviMedia, NoToTheQuestionsLeavesTheFileAsItWas)
{
    std::string sound = WithoutIdx1(Fixture("xvid"));
    auto chunks = MoviChunks(sound);
    // The file is cut exactly behind chunk 39, and 30 bytes into chunk 40. Answering no must make
    // Repair fail and leave the bytes untouched.
    for (size_t cut : {ChunkEnd(chunks[39]), ChunkEnd(chunks[39]) + 30}) {
        TempFolder folder;
        std::string damaged = sound.substr(0, cut);
        std::string path = folder.Write("cut.avi", damaged);
        EXPECT_FALSE(Repair(path, Defaults, false));
        EXPECT_EQ(ReadAll(path), damaged);
    }
}

TEST_F(AviMedia, DecompressorsForTheCommonFourccs)
{
    // The format is laid out as a 40-byte BITMAPINFOHEADER: size, width 160, height 120, plane
    // count and bit depth. The fourcc follows as the compression field, then 20 zero bytes for the
    // remaining fields.
    std::string format = std::string("\x28\0\0\0", 4) + LE32(160) + LE32(120) + std::string("\1\0\x18\0", 4);
    for (std::string fourcc : {"XVID", "DIVX", "DX50", "FMP4", "xvid", "MJPG", "H264", "DIV3", "MP42"}) {
        std::string header = format + fourcc + std::string(20, '\0');
        std::string error;
        auto decompressor = TVideoDecompressor::Open(
            {reinterpret_cast<const uint8_t*>(header.data()), header.size()}, error);
        EXPECT_TRUE(decompressor) << fourcc << ": " << error;
    }
    // An unknown fourcc must fail, and the error must name it.
    std::string unknown = format + "QQQQ" + std::string(20, '\0');
    std::string error;
    EXPECT_FALSE(TVideoDecompressor::Open({reinterpret_cast<const uint8_t*>(unknown.data()), unknown.size()}, error));
    EXPECT_NE(error.find("QQQQ"), std::string::npos);
}

TEST_F(AviMedia, CommandLineRepairScanAndReport)
{
    TempFolder folder;
    std::string original = Fixture("xvid");
    std::string path = folder.Write("film.avi", WithoutIdx1(original));

    // scan only reports: the file must be unchanged afterwards.
    ProgramResult scan = RunProgram("qorva", {"avi", "scan", path});
    EXPECT_EQ(scan.ExitCode, 0) << scan.Errors;
    EXPECT_NE(scan.Output.find(" - all frames are correct\n"), std::string::npos);
    EXPECT_EQ(ReadAll(path), WithoutIdx1(original));

    // Options 0, 3 and 4 rebuild the original bytes. --report writes AviFixInfo.Txt beside the
    // file, starting with a CRLF-terminated title line.
    ProgramResult repair = RunProgram("qorva", {"avi", "repair", path, "--options", "0,3,4", "--report"});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Errors;
    EXPECT_EQ(repair.Output.find("Begining of fixing avi file\nStreams are interlaced\n"), 0u) << repair.Output;
    EXPECT_EQ(repair.Output.find("freezed"), std::string::npos);  // option 5 is off
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(ReadAll(folder / "AviFixInfo.Txt").find("------- Avi file info generated by Qorva -------\r\n"), 0u);

    // The file is cut exactly behind chunk 20. The piped n refuses the question, giving exit code
    // 1 and no change to the file, while --yes completes the repair.
    std::string cut = WithoutIdx1(original).substr(0, ChunkEnd(MoviChunks(original)[20]));
    folder.Write("cut.avi", cut);
    ProgramResult answeredNo = RunProgram("qorva", {"avi", "repair", folder / "cut.avi"}, "echo n |");
    EXPECT_EQ(answeredNo.ExitCode, 1);
    EXPECT_NE(answeredNo.Output.find("Question: (A) Error encountered while reading frame number 21Data is "
                                     "uncomplete.\nContinue? [y/N]"),
              std::string::npos)
        << answeredNo.Output;
    EXPECT_EQ(ReadAll(folder / "cut.avi"), cut);
    EXPECT_EQ(RunProgram("qorva", {"avi", "repair", folder / "cut.avi", "--yes"}).ExitCode, 0);

    // A missing file exits with 1, bad usage with 2 (option 7, --yes with --no, an unknown
    // subcommand), and --help with 0.
    EXPECT_EQ(RunProgram("qorva", {"avi", "repair", folder / "missing.avi"}).ExitCode, 1);
    EXPECT_EQ(RunProgram("qorva", {"avi", "repair", path, "--options", "7"}).ExitCode, 2);
    EXPECT_EQ(RunProgram("qorva", {"avi", "repair", path, "--yes", "--no"}).ExitCode, 2);
    EXPECT_EQ(RunProgram("qorva", {"avi", "mend", path}).ExitCode, 2);
    EXPECT_EQ(RunProgram("qorva", {"avi", "repair", "--help"}).ExitCode, 0);
}

} // namespace
