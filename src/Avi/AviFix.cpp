// The AVI repair engine.
#include "Avi/AviFix.h"
#include "Settings/TextIds.h"

#include "Platform/Video/ParallelVideoDecompressor.h"
#include "Platform/Video/VideoDecompressor.h"
#include "Settings/Languages.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The AVI main-header flag bits, tested against FMainHeader[3], the header's flags word.
// AVIF_ISINTERLEAVED steers the key-frame rule and the log, and the report lists each set flag by
// name.
constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIF_MUSTUSEINDEX = 0x20;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t AVIF_TRUSTCKTYPE = 0x800;
constexpr uint32_t AVIF_WASCAPTUREFILE = 0x10000;
constexpr uint32_t AVIF_COPYRIGHTED = 0x20000;

// The key-frame bit of an idx1 entry's flags field. KeyFrameFlag returns either this or 0, and the
// key-frame search in ScanChunks compares entry.flags against it.
constexpr uint32_t KeyFrame = 16;
constexpr int64_t ListSearchLimit = 20001;  // the header lists must start before this position
// Reads while every frame is decoded: the whole movi list passes through.
constexpr size_t ReadBlock = 8 << 20;
// The key-frame rule reads no more of a frame than its picture headers need.
constexpr size_t KeyFrameProbeBytes = 4 << 10;
// Reads while only the chunk headers and the picture headers count: one read takes in the
// headers of the small chunks around, and the rest of a large frame is stepped over (64 KB
// measured fastest: fewer system calls outweigh the bytes copied).
constexpr size_t SparseReadBlock = 64 << 10;
// Larger "frames" are damage, not pictures: they are not loaded to be decoded.
constexpr uint32_t LargestDecodedFrame = 64 << 20;

// Builds a little-endian 32-bit value from four bytes whatever the host byte order is. The top
// byte is widened to uint32_t before the 24-bit shift so it never shifts into the sign of an int.
// Example: bytes 10 00 00 00 (hex) give 16.
uint32_t LE32(const void* bytes)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

// Appends value as four bytes, lowest first, the byte order of the idx1 fields. Example: 16
// appends 10 00 00 00 (hex).
void PutLE32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char(value >> (8 * i));
}

// Four-character codes match case-insensitively, so "riff" or "IDX1" also count.
bool SameId(const char* id, const char* name)
{
    return strncasecmp(id, name, 4) == 0;
}

// RIFF chunks are padded to an even length, so the step to the next chunk adds one byte for an odd
// size: 7 gives 8, 8 stays 8. The value is widened to int64_t first, so 0xFFFFFFFF plus 1 does not
// wrap.
int64_t Padded(uint32_t size)
{
    return int64_t(size) + (size & 1);
}

// Accepts only "0Ndb", "0Ndc", "0Nwb" and "0Nwc" for streams 0 to 3. The third character separates
// video ('d') from audio ('w'), which KeyFrameFlag and ScanChunks rely on. Any other name,
// including streams 4 and up, is treated as damage by the scan.
bool IsStreamChunkId(const char* id)
{
    return id[0] == '0' && id[1] >= '0' && id[1] <= '3' && (id[2] == 'd' || id[2] == 'w') &&
           (id[3] == 'b' || id[3] == 'c');
}

std::string Number(int64_t value)
{
    return std::to_string(value);
}

// Takes errno at the moment of the throw, so nothing that can change errno may run between the
// failing call and this one. The message puts the file name in quotes.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName)
{
    throw std::system_error(errno, std::generic_category(), what + " \"" + fileName + "\"");
}

// The index entries of the frames handed to the decoder whose verdict may still come: the
// decoding threads answer a group of pictures or more behind the scan.
class TAwaitedFrames {
public:
    // tag is the scan's chunk counter n, and index is the entry's place in FIndexList. A repeated
    // tag overwrites the old index. Last is reset from the insert result each time, so a rehash
    // cannot leave it stale.
    void Add(int64_t tag, int index)
    {
        Last = Frames.insert_or_assign(tag, index).first;
    }
    // The entry's index for the frame, -1 when it is not awaited (any more).
    int Take(int64_t tag)
    {
        // An unknown tag means the entry was deleted through ForgetLast or was never handed to the
        // decoder; the caller then skips the verdict.
        auto found = Frames.find(tag);
        if (found == Frames.end())
            return -1;
        int index = found->second;
        // Clears Last when the newest frame is taken, so Last never points at an erased node.
        if (found == Last)
            Last = Frames.end();
        Frames.erase(found);
        return index;
    }
    // The last entry is gone: a verdict on it must not reach the entry that takes its place.
    void ForgetLast(int index)
    {
        // Drops only the newest awaited frame, and only when it maps to index, the entry
        // ScanChunks is deleting. Older frames keep valid indices because the scan only ever
        // deletes the last entry.
        if (Last != Frames.end() && Last->second == index) {
            Frames.erase(Last);
            Last = Frames.end();
        }
    }

private:
    std::unordered_map<int64_t, int> Frames;
    // end() means that no newest frame is recorded.
    std::unordered_map<int64_t, int>::iterator Last = Frames.end();
};

} // namespace

// Reads of the file through one buffer, ReadAhead bytes at a time at least.
class TAviFix::TFileReader {
public:
    // Keeps a reference to the caller's file name for error messages, and does not own File.
    TFileReader(int file, const std::string& fileName) : File(file), FileName(fileName) {}

    // ScanMovi sets this to ReadBlock when frames are decoded and to SparseReadBlock otherwise.
    // One read takes max(ReadAhead, n) bytes, capped at the end of the file.
    size_t ReadAhead = SparseReadBlock;

    // The n bytes at position, or nullptr when they lie beyond fileSize. Valid until the next call.
    const uint8_t* View(int64_t position, size_t n, int64_t fileSize)
    {
        // The check uses the caller's fileSize, so after a resize the caller must pass the new
        // size.
        if (position < 0 || position + int64_t(n) > fileSize)
            return nullptr;
        // A range that lies wholly inside the bytes read last is served without a system call.
        if (position >= Start && position + int64_t(n) <= Start + int64_t(Length))
            return Buffer.get() + (position - Start);
        // Example: ReadAhead is 64 KB, n is 12 and position lies 100 bytes before fileSize, so
        // wanted is 100.
        size_t wanted = size_t(std::min<int64_t>(std::max(ReadAhead, n), fileSize - position));
        // The buffer only grows. After one large frame its capacity stays for the rest of the
        // scan.
        if (Capacity < wanted) {
            // Not zeroed first: pread fills what is used.
            Buffer.reset(new uint8_t[wanted]);
            Capacity = wanted;
        }
        Start = position;
        Length = 0;
        // pread may return fewer bytes than asked, so the loop keeps reading. EINTR is retried,
        // another error throws, and end of file stops early.
        while (Length < wanted) {
            ssize_t got = pread(File, Buffer.get() + Length, wanted - Length, Start + int64_t(Length));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ThrowFileError("cannot read", FileName);
            if (got == 0)
                break;
            Length += size_t(got);
        }
        // Fewer than n bytes means the file is shorter than fileSize claimed, and the caller gets
        // nullptr.
        return Length >= n ? Buffer.get() : nullptr;
    }

    // Call this after the file changed (truncate or write) so the next View reads again instead of
    // returning stale bytes.
    void Forget() { Length = 0; }

private:
    int File;
    const std::string& FileName;
    std::unique_ptr<uint8_t[]> Buffer;
    size_t Capacity = 0;
    int64_t Start = 0;
    size_t Length = 0;
};

// Opens read-write unless readOnly. Read-only mode still scans, but ResizeToMoviEnd does nothing
// and WriteIndex returns false.
TAviFix::TAviFix(const std::string& fileName, bool readOnly) : FFileName(fileName), FReadOnly(readOnly)
{
    FFile = open(fileName.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (FFile < 0)
        ThrowFileError("cannot open", fileName);
    struct stat info {};
    // A non-regular file gives EINVAL. The descriptor is closed here because a throwing
    // constructor never reaches the destructor.
    if (fstat(FFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        close(FFile);
        errno = error;
        ThrowFileError("not a regular file:", fileName);
    }
    // The size is cached here. ResizeToMoviEnd and WriteIndex update it whenever they change the
    // file.
    FFileSize = info.st_size;
    posix_fadvise(FFile, 0, 0, POSIX_FADV_SEQUENTIAL);
    FReader = std::make_unique<TFileReader>(FFile, FFileName);
    TChunkHeader header;
    // The file must exceed 64 bytes and start with "RIFF". Otherwise FRiffValid stays unset, and
    // Repair and ScanMovi refuse.
    if (FFileSize > 64 && ReadChunkHeader(0, header) && SameId(header.Id, "RIFF")) {
        FRiffSize = header.Size;
        std::memcpy(FRiffType, header.Data, 4);
        FRiffValid = true;
    }
}

TAviFix::~TAviFix()
{
    // The decompressor is released before the reader and before the descriptor closes.
    FDecompressor.reset();
    FReader.reset();
    if (FFile >= 0)
        close(FFile);
}

// The index is written only when the scan succeeded. A refusal or a stop leaves the file as the
// scan left it.
bool TAviFix::Repair()
{
    FRefusalReason.clear();
    if (!FRiffValid)
        return Refuse("not a RIFF file");
    return ScanMovi() && WriteIndex();
}

// shortMode zeroes Data for chunks whose next four bytes are no list type (avih, strf,
// resynchronisation probes). Id and Size are read in either mode.
bool TAviFix::ReadChunkHeader(int64_t position, TChunkHeader& header, bool shortMode)
{
    // Also an 8-byte header needs 12 bytes left in the file.
    const uint8_t* bytes = FReader->View(position, 12, FFileSize);
    if (!bytes)
        return false;
    std::memcpy(header.Id, bytes, 4);
    header.Size = LE32(bytes + 4);
    if (shortMode)
        std::memset(header.Data, 0, 4);
    else
        std::memcpy(header.Data, bytes + 8, 4);
    return true;
}

// Returns false so callers can write "return Refuse(...)". Void steps such as ReadHdrl signal
// failure through the non-empty FRefusalReason instead.
bool TAviFix::Refuse(const std::string& reason)
{
    FRefusalReason = reason;
    TraceFormat("[TAviFix] %s: %s", FFileName.c_str(), reason.c_str());
    return false;
}

void TAviFix::Log(const std::string& text)
{
    if (OnScanMessage)
        OnScanMessage(text);
}

// The callback may set abort. A stop records a refusal, and every caller returns false at once.
bool TAviFix::Progress(int64_t position)
{
    bool abort = false;
    if (OnScanProgress)
        OnScanProgress(position, abort);
    if (abort)
        Refuse("stopped by the user");
    return !abort;
}

bool TAviFix::AskOptions()
{
    // The first call always asks. Later calls ask again unless "apply to all" was chosen.
    bool first = RepairOptions[roFirstQuestion];
    if (!first && RepairOptions[roApplyToAll])
        return true;
    RepairOptions[roFirstQuestion] = false;
    TRepairOptions shown = RepairOptions;
    // The dialog edits a copy. Without Questions the options stay as set, and a cancel returns
    // false with roFirstQuestion already cleared.
    if (Questions && !Questions->AskOptions(shown, first))
        return false;
    // Only these four options are taken back. The anti-freeze choice is taken only at the first
    // question, because ScanMovi opens the decompressor once, before the chunks are walked.
    for (int option : {roSkipCorruptedFrame, roSkipToVideoKeyFrame, roSkipToVideoKeyFrameIfVideo, roApplyToAll})
        RepairOptions[option] = shown[option];
    if (first)
        RepairOptions[roVideoAntiFreeze] = shown[roVideoAntiFreeze];
    return true;
}

bool TAviFix::AskYesNo(int caption, const std::string& text, bool errorSymbol)
{
    // Without Questions every answer counts as No. caption is a language-table number.
    return Questions && Questions->AskYesNo(GetText(caption), text, errorSymbol);
}

// The Yes answers accept the movi list as declared: the file gets exactly its length (+1).
bool TAviFix::ResizeToMoviEnd()
{
    // In read-only mode nothing is cut, and the step still counts as success.
    if (FReadOnly)
        return true;
    // The file becomes one byte longer than the list's data, as FMoviEnd measures it.
    if (ftruncate(FFile, FMoviEnd + 1) != 0)
        return Refuse(std::string("cannot resize the file: ") + std::strerror(errno));
    FFileSize = FMoviEnd + 1;
    // The reader's buffer may hold bytes beyond the new end, so it is dropped.
    FReader->Forget();
    return true;
}

// Walks the top-level chunks in front of the movi list: the main header, the first video
// stream's format and the movi list itself.
bool TAviFix::LocateLists()
{
    // Looks for a second RIFF header at 8 + FRiffSize plus the pad byte. Example: FRiffSize 1000
    // puts it at 1008. The check runs only when that header fits in the file.
    if (FRiffSize >= 4 && int64_t(FRiffSize) + 8 + 12 <= FFileSize) {
        TChunkHeader next;
        if (ReadChunkHeader(int64_t(FRiffSize) + 8 + (FRiffSize & 1), next) && SameId(next.Id, "RIFF"))
            return Refuse("the file holds further RIFF lists behind the first (an extended AVI); cutting it "
                          "behind the first movi list would lose them");
    }
    // The walk starts at the RIFF header itself. Being neither LIST nor JUNK, it advances 12
    // bytes, over its own header and form type, onto the first child.
    int64_t position = 0;
    for (;;) {
        TChunkHeader header;
        if (!ReadChunkHeader(position, header))
            return Refuse("no movi list found");
        int64_t dataStart = position + 8;
        if (SameId(header.Id, "LIST") && SameId(header.Data, "movi")) {
            if (header.Size < 4)
                return Refuse("the movi list is shorter than its own type field");
            // FMoviPosition is the list's "movi" type field. The first chunk lies 4 bytes later,
            // idx1 offsets count from here, and FMoviEnd excludes the pad byte.
            FMoviPosition = position + 8;
            FMoviSize = header.Size;
            FMoviEnd = FMoviPosition + header.Size;
            return true;
        }
        if (SameId(header.Id, "LIST") || SameId(header.Id, "JUNK")) {
            int64_t end = dataStart + Padded(header.Size);
            if (end > FFileSize)
                return Refuse(std::string("the ") + std::string(header.Id, 4) +
                              " chunk in front of the movi list runs past the end of the file");
            if (SameId(header.Id, "LIST") && SameId(header.Data, "hdrl")) {
                if (header.Size < 4)
                    return Refuse("damaged hdrl list");
                ReadHdrl(dataStart + 4, dataStart + header.Size);
                // ReadHdrl reports damage only through FRefusalReason.
                if (!FRefusalReason.empty())
                    return false;
            }
            position = end;
        } else {
            // Any other chunk advances just 12 bytes, not its size.
            position += 12;
        }
        if (position >= FFileSize || position >= ListSearchLimit)
            return Refuse("no movi list among the chunks that start before position 20001");
    }
}

void TAviFix::ReadHdrl(int64_t typeEnd, int64_t listEnd)
{
    TChunkHeader avih;
    // avih must be the first child of hdrl, and its whole padded body must lie inside the list.
    if (typeEnd + 8 > listEnd || !ReadChunkHeader(typeEnd, avih, true) || typeEnd + 8 + Padded(avih.Size) > listEnd) {
        Refuse("the main header runs past the end of the hdrl list");
        return;
    }
    // Kept 4 bytes before the avih header; the report adds 4 back. A value of at least 0 tells
    // KeyFrameFlag and ScanMovi that a main header was read.
    FAvihPosition = typeEnd - 4;
    FAvihSize = avih.Size;
    // At most 56 bytes, or 14 words, go into FMainHeader[0..13]. A shorter avih leaves the
    // remaining words as they were.
    const uint8_t* data = FReader->View(typeEnd + 8, std::min<uint32_t>(avih.Size, 56), FFileSize);
    for (size_t i = 0; data && i < std::min<uint32_t>(avih.Size, 56) / 4; ++i)
        FMainHeader[i] = LE32(data + 4 * i);

    // Looks for the first strl whose strh type is "vids". Its strf of 40 to 1000 bytes becomes
    // FVideoFormat. A vids stream with an unusable strf is passed over for the next one.
    for (int64_t position = typeEnd + 8 + Padded(avih.Size); position + 8 <= listEnd;) {
        TChunkHeader chunk;
        if (!ReadChunkHeader(position, chunk))
            return;
        int64_t end = position + 8 + Padded(chunk.Size);
        if (end > listEnd)
            return;
        // The strl size must hold its type field plus at least the 12 bytes of a strh header.
        if (SameId(chunk.Id, "LIST") && SameId(chunk.Data, "strl") && chunk.Size >= 4 + 12) {
            TChunkHeader strh, strf;
            int64_t strhAt = position + 12;
            if (ReadChunkHeader(strhAt, strh) && SameId(strh.Id, "strh") && SameId(strh.Data, "vids")) {
                int64_t strfAt = strhAt + 8 + Padded(strh.Size);
                if (strfAt + 8 <= end && ReadChunkHeader(strfAt, strf, true) && SameId(strf.Id, "strf") &&
                    strf.Size >= 40 && strf.Size <= 1000 && strfAt + 8 + strf.Size <= end) {
                    if (const uint8_t* format = FReader->View(strfAt + 8, strf.Size, FFileSize))
                        FVideoFormat.assign(format, format + strf.Size);
                    return;
                }
            }
        }
        position = end;
    }
}

// A failed open is only logged. The scan goes on with FDecompressor null, so no frame is decoded.
void TAviFix::OpenDecompressor()
{
    std::string error;
    FDecompressor = TParallelVideoDecompressor::Open(FVideoFormat, error);
    if (FDecompressor) {
        Log(GetText(Text::VideoDecompressorInitialization));
    } else {
        TraceFormat("[TAviFix.ScanMovi] %s", error.c_str());
        Log(GetText(Text::ErrorVideoDecompressorInitialization));
    }
}

uint32_t TAviFix::KeyFrameFlag(const TChunkHeader& header, int64_t dataPosition)
{
    // Same test as in ScanMovi: without a main header the streams count as not interleaved.
    bool interleaved = FAvihPosition >= 0 && (FMainHeader[3] & AVIF_ISINTERLEAVED);
    // Every audio chunk is a key frame. For video, the fourth character separates uncompressed 'b'
    // from compressed 'c'.
    switch (header.Id[2] == 'w' ? 'w' : header.Id[3]) {
    case 'w':
        return KeyFrame;
    case 'b':  // uncompressed picture
        // An uncompressed picture is a key frame in a non-interleaved file. In an interleaved file
        // it is one only when its first data byte is 0x1F.
        return !interleaved || uint8_t(header.Data[0]) == 0x1F ? KeyFrame : 0;
    default:
        break;
    }
    if (header.Size == 0)
        return 0;  // a dropped frame repeats the previous picture
    // A known rule sees at most 4 KB of the frame. A frame that cannot be read counts as no key
    // frame. Example: with no rule, a first byte of 0x41 has bit 0x40 set, so the frame is not a
    // key frame.
    if (FKeyFrameRule && FKeyFrameRule->Known()) {
        size_t probe = std::min<size_t>(header.Size, KeyFrameProbeBytes);
        const uint8_t* data = FReader->View(dataPosition, probe, FFileSize);
        return data && FKeyFrameRule->IsKeyFrame({data, probe}) == 1 ? KeyFrame : 0;
    }
    // Codecs whose picture type sits in the first two bits (0 = intra).
    return (header.Data[0] & 0x40) == 0 ? KeyFrame : 0;
}

bool TAviFix::ScanMovi()
{
    // Every scan starts with an empty index, so a repeated Repair never appends to earlier
    // entries.
    FIndexList.Clear();
    FIdx1Size = 0;
    FRefusalReason.clear();
    // The options are asked before anything is read, because anti-freeze decides whether a
    // decompressor is opened.
    if (!AskOptions())
        return Refuse("cancelled");
    Log(GetText(Text::BeginingOfFixingAviFile));

    bool succeeded = false;
    if (!FRiffValid)
        Refuse("not a RIFF file");
    else if (LocateLists()) {
        if (!FVideoFormat.empty())
            FKeyFrameRule = std::make_unique<TVideoKeyFrameRule>(FVideoFormat);
        if (RepairOptions[roVideoAntiFreeze] && !FVideoFormat.empty())
            OpenDecompressor();
        FReader->ReadAhead = FDecompressor ? ReadBlock : SparseReadBlock;
        if (OnScanStart)
            OnScanStart(GetText(Text::SearchingFile), FMoviPosition, FMoviSize);
        bool interleaved = FAvihPosition >= 0 && (FMainHeader[3] & AVIF_ISINTERLEAVED);
        Log(GetText(interleaved ? Text::StreamsAreInterlaced : Text::StreamsAreNonInterlaced));
        succeeded = ScanChunks();
    }
    Log(GetText(Text::FileSearchingOver));
    // The decompressor and the key-frame rule are released on every path, so they live for one
    // scan only.
    FDecompressor.reset();
    FKeyFrameRule.reset();
    return succeeded;
}

bool TAviFix::ScanChunks()
{
    // n counts every chunk read, including skipped ones. It is the decoder's tag and the frame
    // number in the log.
    int n = 0;
    bool keySearch = false;
    int skippedInSearch = 0, skippedTotal = 0, badFrames = 0, frozenFrames = 0, neutralisedFrames = 0;
    bool endedByYes = false;
    // The decoding threads work behind the scan: the entries of the frames whose verdict may still come.
    TAwaitedFrames awaiting;
    std::vector<TParallelVideoDecompressor::TFailure> failures;
    // Applies the decoder's verdicts. A failed frame's entry gets length 0, which readers treat
    // like a dropped frame that repeats the previous picture.
    auto neutralise = [&] {
        for (const auto& failure : failures) {
            int index = awaiting.Take(failure.Tag);
            if (index < 0)
                continue;
            IndexEntry& entry = FIndexList[index];
            ++frozenFrames;
            Log(GetText(Text::FreezedVideoFrameDetected) + FormatText(" %d (%d, %d)", int(failure.Tag), int(entry.length), failure.Code));
            entry.length = 0;
            ++neutralisedFrames;
        }
        failures.clear();
    };
    // The first chunk follows the 4-byte "movi" type.
    int64_t position = FMoviPosition + 4;
    while (position < FMoviEnd) {
        int64_t start = position;
        TChunkHeader header;
        // The file ends inside the declared list. A Yes cuts the file back to the list's end and
        // keeps what was found.
        if (!ReadChunkHeader(start, header)) {
            Log(GetText(Text::ReadErrorAtFrameNumber) + Number(n));
            Log(GetText(Text::DataIsUncomplete));
            if (!AskYesNo(150, GetText(Text::AErrorEncounteredWhileReading) + Number(n) + GetText(Text::DataIsUncomplete) + "\n" + GetText(Text::Continue), false))
                return Refuse("the movi list ends early and the question was answered No");
            if (!ResizeToMoviEnd())
                return false;
            endedByYes = true;
            break;
        }
        // An old idx1 inside the list ends the walk, so it is neither indexed nor treated as
        // damage.
        if (SameId(header.Id, "idx1")) {
            position = start + 8;
            break;
        }
        ++n;
        int64_t end = start + 8 + Padded(header.Size);
        // The chunk must end inside the file. A chunk that runs past FMoviEnd but not past the
        // file is still accepted, and the loop ends with the refusal below.
        if (IsStreamChunkId(header.Id) && end <= FFileSize) {
            IndexEntry entry;
            std::memcpy(entry.ckid, header.Id, 4);
            entry.length = header.Size;
            // Example: the first chunk, at FMoviPosition + 4, gets offset 4.
            entry.offset = uint32_t(start - FMoviPosition);
            entry.position = start;
            entry.flags = KeyFrameFlag(header, start + 8);
            bool video = header.Id[2] == 'd';
            position = end;
            // During a key-frame search, audio and non-key video are dropped until a video key
            // frame turns up.
            if (keySearch && (!video || entry.flags != KeyFrame)) {
                ++skippedInSearch;
                ++skippedTotal;
                continue;
            }
            bool decoded = false;
            if (RepairOptions[roVideoAntiFreeze] && !keySearch && FDecompressor && video) {
                // A frame over 64 MB, or one that cannot be read, counts as frozen and is not
                // decoded. Its entry stays unchanged.
                const uint8_t* data =
                    header.Size <= LargestDecodedFrame ? FReader->View(start + 8, header.Size, FFileSize) : nullptr;
                if (!data) {
                    ++frozenFrames;
                    Log(GetText(Text::FreezedVideoFrameReading) + FormatText(" (#%d)", n));
                } else {
                    try {
                        // The decoder may report failures of earlier frames in the same call, so
                        // verdicts are collected here and applied after the append.
                        FDecompressor->Decompress({data, header.Size}, n, entry.flags == KeyFrame, failures);
                    } catch (const std::exception&) {
                        Log(GetText(Text::VideoDecompressorRaisedException));
                        // An exception counts as a failure of this frame, with code -1.
                        failures.push_back({n, -1});
                    }
                    // An empty frame has nothing to decode and is not awaited.
                    decoded = header.Size != 0;
                }
            }
            if (keySearch) {
                Log(GetText(Text::FoundVideoKeyFrameSkipped) + FormatText(" %d)", skippedInSearch));
                skippedInSearch = 0;
            }
            FIndexList.Append(entry);
            if (decoded)
                awaiting.Add(n, FIndexList.Count() - 1);
            // The frame just added is already awaited, so a verdict on it from this same call
            // finds its entry.
            neutralise();
            keySearch = false;
            // Progress is reported every 64 entries, so a stop is noticed within 64 chunks.
            if (FIndexList.Count() % 64 == 0 && !Progress(position))
                return false;
            continue;
        }

        // The damage counts as video when the last kept entry is video and no key-frame search is
        // running.
        bool badVideo = !keySearch && FIndexList.Count() > 0 && FIndexList[FIndexList.Count() - 1].ckid[2] == 'd';
        // n was already raised for the damaged chunk, so n - 1 is the chunk in front of it, the
        // one a skip deletes.
        Log(GetText(badVideo ? Text::FoundBadVideoFrameNumber : Text::FoundBadAudioFrameNumber) + Number(n - 1));
        if (!AskOptions())
            return Refuse("cancelled");
        ++badFrames;
        // Deletes the last kept entry and forgets its pending verdict, so a late failure cannot
        // zero the entry that takes its index.
        if (RepairOptions[roSkipCorruptedFrame] && !keySearch && FIndexList.Count() > 0) {
            awaiting.ForgetLast(FIndexList.Count() - 1);
            FIndexList.Delete(FIndexList.Count() - 1);
            Log(GetText(Text::SkippedFrameNumber) + Number(n - 1));
            ++skippedTotal;
        }

        // Resynchronise on the next header that names a stream chunk.
        int64_t probe = start + 8;
        // Moves forward one byte at a time until four bytes name a stream chunk. Only the name is
        // checked here; the next turn of the loop checks the size.
        for (int tries = 1;; ++tries, ++probe) {
            TChunkHeader candidate;
            // The damage reaches the end of the list. A Yes keeps the entries found so far.
            if (probe >= FMoviEnd) {
                if (!AskYesNo(151, GetText(Text::DErrorWhileSearchingFrame) + Number(n) + "\n" + GetText(Text::Continue), true))
                    return Refuse("no stream chunk behind the damage and the question was answered No");
                endedByYes = true;
                break;
            }
            if (!ReadChunkHeader(probe, candidate, true)) {
                if (!AskYesNo(151, GetText(Text::CErrorEncounteredWhileSearching) + Number(n) + "\n" + GetText(Text::Continue), false))
                    return Refuse("the file ends inside the damage and the question was answered No");
                endedByYes = true;
                break;
            }
            if (IsStreamChunkId(candidate.Id))
                break;
            // Progress is reported every 101 bytes searched.
            if (tries % 101 == 0 && !Progress(probe))
                return false;
        }
        // Either Yes ends the scan and cuts the file back to the list's end.
        if (endedByYes) {
            if (!ResizeToMoviEnd())
                return false;
            break;
        }
        position = probe;
        // Skip to the key frame after any damage, or only after damage in video, as the options
        // choose.
        if (RepairOptions[roSkipToVideoKeyFrame]) {
            Log(GetText(Text::SearchingForFirstVideoKey));
            keySearch = true;
        }
        if (RepairOptions[roSkipToVideoKeyFrameIfVideo] && badVideo) {
            Log(GetText(Text::SearchingForFirstVideoKey531));
            keySearch = true;
        }
    }
    // A chunk that ended beyond the list makes the index unusable, unless the user already
    // accepted a cut file.
    if (!endedByYes && position > FMoviEnd)
        return Refuse("the last chunk runs past the end of the movi list");
    // Finish collects the verdicts still pending in the decoding threads before the counts are
    // logged.
    if (FDecompressor) {
        FDecompressor->Finish(failures);
        neutralise();
    }

    int entries = FIndexList.Count();
    // Each idx1 entry is 16 bytes: ckid, flags, offset and length.
    FIdx1Size = uint32_t(entries) * 16;
    Log(GetText(Text::FileSearchingOver));
    // The found count adds back the skipped chunks.
    Log(GetText(Text::FoundFrames) + FormatText(" %d", entries + skippedTotal));
    if (skippedTotal > 0)
        Log(GetText(Text::IncludedFrames) + FormatText(" %d", entries));
    if (badFrames > 0)
        Log(GetText(Text::BadFrames) + Number(badFrames));
    Log(skippedTotal == 0 ? GetText(Text::AllFramesAreCorrect) : GetText(Text::SkippedFrames) + Number(skippedTotal));
    if (RepairOptions[roVideoAntiFreeze]) {
        if (frozenFrames == 0) {
            Log(GetText(Text::NoFreezedFrames));
        } else {
            Log(GetText(Text::FreezedFramesVideo) + " " + Number(frozenFrames));
            Log(neutralisedFrames == frozenFrames ? GetText(Text::DefreezedVideoFramesFull) : GetText(Text::DefreezedVideoFrames) + Number(neutralisedFrames));
        }
    }
    return true;
}

bool TAviFix::WriteIndex()
{
    // Needs a successful LocateLists (FMoviEnd at least 0) and a writable file.
    if (!FRiffValid || FMoviEnd < 0 || FReadOnly)
        return false;
    // The whole index is built in memory first. Example: 3 entries behind a movi list of odd size
    // give 1 + 8 + 48 = 57 bytes.
    int entries = FIndexList.Count();
    // A movi list of odd size is followed by its pad byte: readers look for idx1 behind it.
    std::string index = FMoviSize & 1 ? std::string(1, '\0') : std::string();
    index += "idx1";
    PutLE32(index, uint32_t(entries) * 16);
    for (int i = 0; i < entries; ++i) {
        const IndexEntry& entry = FIndexList[i];
        index.append(entry.ckid, 4);
        PutLE32(index, entry.flags);
        PutLE32(index, entry.offset);
        PutLE32(index, entry.length);
    }
    if (OnScanStart)
        OnScanStart(GetText(Text::FixingTheFile), 0, entries / 1000);
    // Progress (and a stop) comes before the first byte is written, so a stop changes nothing.
    for (int i = 0; i < entries; i += 1000)
        if (!Progress(i / 1000))
            return false;

    // What the index overwrites is kept so that a failed write can be undone.
    int64_t originalSize = FFileSize;
    std::string overwritten;
    // Saves the bytes the index will overwrite: at most the index's length, and nothing that lies
    // beyond the file's end.
    if (FMoviEnd < originalSize) {
        size_t kept = size_t(std::min<int64_t>(originalSize - FMoviEnd, int64_t(index.size())));
        const uint8_t* old = FReader->View(FMoviEnd, kept, FFileSize);
        if (!old)
            return Refuse("cannot read behind the movi list");
        overwritten.assign(reinterpret_cast<const char*>(old), kept);
    }
    // The file is about to change, so the reader's buffer is dropped.
    FReader->Forget();
    // Retries EINTR. A zero-byte write counts as failure, so the loop cannot spin.
    auto writeAll = [this](const std::string& bytes, int64_t at) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t put = pwrite(FFile, bytes.data() + done, bytes.size() - done, at + int64_t(done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += size_t(put);
        }
        return true;
    };
    // The cut comes last: until then everything behind the index can still be put back.
    int64_t indexEnd = FMoviEnd + int64_t(index.size());
    // Writes, then syncs, then cuts only when the index ends before the old end; a longer index
    // simply grows the file. Any failure writes the saved bytes back and restores the old length.
    // errno is read before that undo.
    if (!writeAll(index, FMoviEnd) || fdatasync(FFile) != 0 ||
        (indexEnd < originalSize && ftruncate(FFile, indexEnd) != 0)) {
        std::string reason = std::string("cannot write the index: ") + std::strerror(errno);
        if (!writeAll(overwritten, FMoviEnd) || ftruncate(FFile, originalSize) != 0)
            reason += " (and the bytes behind the movi list could not be put back)";
        return Refuse(reason);
    }
    // The cached size now ends at the index, which is also the file's end.
    FFileSize = indexEnd;
    return true;
}

std::string TAviFix::ReportFileName() const
{
    // The report goes next to the movie, under a fixed name.
    return ExtractFilePath(FFileName) + "AviFixInfo.Txt";
}

// Builds the whole report in CRLF lines, then writes it in one call. A stop leaves out the closing
// title and makes the result false.
bool TAviFix::WriteReport()
{
    int entries = FIndexList.Count();
    if (OnScanStart)
        OnScanStart(GetText(Text::FileInformationSaving), 0, entries / 1000);
    const std::string title = "------- Avi file info generated by Qorva -------";
    std::string report;
    auto line = [&report](const std::string& text) { report += text + "\r\n"; };
    line(title);
    line("File Name: " + FFileName);
    // The RIFF header always sits at position 0.
    line(FormatText("%.8x   RIFF (%.8x) `", 0u, FRiffSize) + std::string(FRiffType, 4) + "` ");
    line(FormatText("%.8llx       avih (%.8x)", (unsigned long long)(FAvihPosition + 4), FAvihSize));
    // Indexes into FMainHeader. Word 3, the flags word, is printed on its own below.
    static const std::pair<const char*, int> Fields[] = {
        {"MicroSecPerFrame   ", 0}, {"MaxBytesPerSec     ", 1}, {"PaddingGranularity ", 2},
        {"TotalFrames        ", 4}, {"InitialFrames      ", 5}, {"Streams            ", 6},
        {"SuggestedBufferSize", 7}, {"Width              ", 8}, {"Height             ", 9}};
    for (const auto& [name, field] : Fields)
        line(FormatText("                     %s: %d", name, int32_t(FMainHeader[field])));
    // Words 10 to 13 are printed as reserved.
    for (int i = 0; i < 4; ++i)
        line(FormatText("                     Reserved[%d]        : $%.8x", i, FMainHeader[10 + i]));
    line(FormatText("                     Flags              : $%.8x", FMainHeader[3]));
    static const std::pair<uint32_t, const char*> Flags[] = {
        {AVIF_HASINDEX, "AVIF_HASINDEX"},           {AVIF_MUSTUSEINDEX, "AVIF_MUSTUSEINDEX"},
        {AVIF_ISINTERLEAVED, "AVIF_ISINTERLEAVED"}, {AVIF_TRUSTCKTYPE, "AVIF_TRUSTCKTYPE"},
        {AVIF_WASCAPTUREFILE, "AVIF_WASCAPTUREFILE"}, {AVIF_COPYRIGHTED, "AVIF_COPYRIGHTED"}};
    for (const auto& [flag, name] : Flags)
        if (FMainHeader[3] & flag)
            line(std::string("                       ") + name);
    line(FormatText("%.8llx     LIST (%.8x) `movi`", (unsigned long long)(FMoviPosition - 8), FMoviSize));
    // The idx1 position counts the pad byte behind an odd-sized movi list, as WriteIndex writes
    // it.
    line(FormatText("%.8llx       idx1 (%.8x)", (unsigned long long)(FMoviEnd + (FMoviSize & 1)), FIdx1Size));
    line("                  Frame  ckid Offset   Length   Flags");
    line("                  ------ ---- -------- -------- --------");
    bool complete = true;
    for (int i = 0; i < entries; ++i) {
        // Progress is checked every 1000 entries. A stop ends the listing, but the partial report
        // is still written.
        if (i % 1000 == 0 && !Progress(i / 1000)) {
            complete = false;
            break;
        }
        const IndexEntry& entry = FIndexList[i];
        line(FormatText("                  %6d ", i) + std::string(entry.ckid, 4) +
             FormatText(" %.8x %.8x %.8x%s", entry.offset, entry.length, entry.flags, entry.flags & 0x10 ? " Key" : ""));
    }
    if (complete)
        line(title);
    // The report is written even when stopped; the result is true only for a complete report that
    // was written.
    return WriteFileAtomic(ReportFileName(), report) && complete;
}
