// The AVI repair engine: walks the chunks of an AVI file's movi list, keeps the sound ones,
// resynchronises after damage and writes a new idx1 index in place behind the movi list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TParallelVideoDecompressor;
class TVideoKeyFrameRule;

// The six repair options, indexes into TRepairOptions.
enum TRepairOption {
    roSkipCorruptedFrame = 0,        // drop the frame before a bad chunk
    roSkipToVideoKeyFrame = 1,       // after a bad chunk, drop everything up to the next video key frame
    roSkipToVideoKeyFrameIfVideo = 2,  // the same, only when the bad frame was video
    roApplyToAll = 3,                // later bad chunks reuse the answer without asking
    roFirstQuestion = 4,             // the next options question is the first one
    roVideoAntiFreeze = 5,           // decode every video frame and neutralise the ones that fail
};
using TRepairOptions = std::array<bool, 6>;

// One chunk kept for the new index.
struct IndexEntry {
    char ckid[4];           // the chunk id as stored
    uint32_t length;        // the chunk size; 0 for a neutralised frame
    uint32_t offset;        // chunk start - movi position (the "movi" field)
    int64_t position;       // chunk start in the file
    uint32_t flags;         // 16 = key frame
};

class TIndexList {
public:
    int Count() const { return int(Entries.size()); }
    const IndexEntry& operator[](int i) const { return Entries[size_t(i)]; }
    IndexEntry& operator[](int i) { return Entries[size_t(i)]; }
    void Append(const IndexEntry& entry) { Entries.push_back(entry); }
    void Delete(int i) { Entries.erase(Entries.begin() + i); }
    void Clear() { Entries.clear(); }

private:
    std::vector<IndexEntry> Entries;
};

// The questions the engine raises: the repair window answers them, the command line too.
class TAviFixQuestions {
public:
    virtual ~TAviFixQuestions() = default;
    // The options dialog with options 0, 1, 2, 3 and 5; the anti-freeze option may only be
    // changed when firstQuestion. True when accepted (options then hold the choice).
    virtual bool AskOptions(TRepairOptions& options, bool firstQuestion) = 0;
    // A Yes/No question; errorSymbol asks it with the error symbol. True for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text, bool errorSymbol) = 0;
};

class TAviFix {
public:
    // Opens fileName for reading and writing (only reading when readOnly: a scan that never
    // changes the file). Throws std::system_error when it cannot be opened.
    explicit TAviFix(const std::string& fileName, bool readOnly = false);
    ~TAviFix();
    TAviFix(const TAviFix&) = delete;
    TAviFix& operator=(const TAviFix&) = delete;

    // Scans and writes the new index; true when the file is now indexed.
    bool Repair();
    // The scan alone; in read-only mode a Yes answer only pretends to resize the file.
    bool ScanMovi();
    bool WriteIndex();
    // Writes AviFixInfo.Txt into the AVI file's folder from the entries of the last scan.
    bool WriteReport();

    TRepairOptions RepairOptions = {true, false, false, true, true, true};
    TAviFixQuestions* Questions = nullptr;  // none: options accepted as they are, every question No
    std::function<void(const std::string& text, int64_t start, int64_t length)> OnScanStart;
    std::function<void(int64_t position, bool& abort)> OnScanProgress;
    std::function<void(const std::string& text)> OnScanMessage;

    bool RiffValid() const { return FRiffValid; }
    const TIndexList& IndexList() const { return FIndexList; }
    int64_t MoviPosition() const { return FMoviPosition; }
    int64_t MoviEnd() const { return FMoviEnd; }
    uint32_t MainHeaderFlags() const { return FMainHeader[3]; }
    // Why the last Repair or scan refused the file, in plain words (empty when it did not).
    const std::string& RefusalReason() const { return FRefusalReason; }
    std::string ReportFileName() const;

private:
    struct TChunkHeader {
        char Id[4];
        uint32_t Size;
        char Data[4];  // the first 4 bytes of its data
    };
    class TFileReader;

    bool LocateLists();
    bool ScanChunks();
    void ReadHdrl(int64_t typeEnd, int64_t listEnd);
    bool ReadChunkHeader(int64_t position, TChunkHeader& header, bool shortMode = false);
    bool AskOptions();
    bool AskYesNo(int caption, const std::string& text, bool errorSymbol);
    bool ResizeToMoviEnd();
    uint32_t KeyFrameFlag(const TChunkHeader& header, int64_t dataPosition);
    void Log(const std::string& text);
    bool Progress(int64_t position);
    bool Refuse(const std::string& reason);
    void OpenDecompressor();

    std::string FFileName;
    bool FReadOnly;
    int FFile = -1;
    int64_t FFileSize = 0;
    std::unique_ptr<TFileReader> FReader;

    bool FRiffValid = false;
    uint32_t FRiffSize = 0;
    char FRiffType[4] = {};
    TIndexList FIndexList;
    int64_t FAvihPosition = -1;
    uint32_t FAvihSize = 0;
    std::array<uint32_t, 14> FMainHeader = {};  // MicroSecPerFrame .. Reserved[3], as stored
    int64_t FMoviPosition = -1;
    uint32_t FMoviSize = 0;
    int64_t FMoviEnd = -1;
    uint32_t FIdx1Size = 0;
    std::vector<uint8_t> FVideoFormat;  // the first video stream's bitmap-info header (empty: none)
    std::unique_ptr<TParallelVideoDecompressor> FDecompressor;
    std::unique_ptr<TVideoKeyFrameRule> FKeyFrameRule;
    std::string FRefusalReason;
};
