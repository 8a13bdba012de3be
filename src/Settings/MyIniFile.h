// The player's own INI-style configuration files: sections indexed by offset, the last read
// section cached, and every change written straight back by rewriting the whole file.
#pragma once

#include "qlib/TextCodec.h"

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// A rewrite of the file failed (read-only file, full disk, folder not writable, or a file
// that could not be read at all); the file on disk is unchanged.
struct EIniFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Files larger than this are not read (their reads give defaults and writes fail).
inline constexpr size_t MaxIniFileBytes = 16u << 20;

// One change to the file's lines, kept while an update collects them.
struct TIniChange {
    enum TKind { ckWrite, ckDelete, ckErase } Kind;
    std::string Section, Key, Value;
};

// The typed operations on top of ReadString and WriteString.
class TQorvaCustomIniFile {
public:
    explicit TQorvaCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TQorvaCustomIniFile() = default;
    TQorvaCustomIniFile(const TQorvaCustomIniFile&) = delete;
    TQorvaCustomIniFile& operator=(const TQorvaCustomIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) = 0;
    // Throws EIniFileError when the file cannot be rewritten.
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;

    // Decimal, or hexadecimal with a "0x"/"0X"/"$" prefix; 32-bit.
    virtual int ReadInteger(const std::string& section, const std::string& key, int defaultValue);
    virtual void WriteInteger(const std::string& section, const std::string& key, int value);
    // Any non-zero integer is true; written as "1" or "0".
    virtual bool ReadBool(const std::string& section, const std::string& key, bool defaultValue);
    virtual void WriteBool(const std::string& section, const std::string& key, bool value);
    // Dates as "yyyy-mm-dd", times as "hh:nn:ss", date-times as both joined by a blank.
    virtual TDateTime ReadDate(const std::string& section, const std::string& key, TDateTime defaultValue);
    virtual TDateTime ReadDateTime(const std::string& section, const std::string& key, TDateTime defaultValue);
    // Read with "." or "," as separator; written with "." and up to 15 significant digits.
    virtual double ReadFloat(const std::string& section, const std::string& key, double defaultValue);
    virtual TDateTime ReadTime(const std::string& section, const std::string& key, TDateTime defaultValue);
    virtual void WriteDate(const std::string& section, const std::string& key, TDateTime value);
    virtual void WriteDateTime(const std::string& section, const std::string& key, TDateTime value);
    virtual void WriteFloat(const std::string& section, const std::string& key, double value);
    virtual void WriteTime(const std::string& section, const std::string& key, TDateTime value);

    // Keys of the section's entries.
    virtual void ReadSection(const std::string& section, std::vector<std::string>& strings) = 0;
    // Every section name, in case-insensitive sorted order.
    virtual void ReadSections(std::vector<std::string>& strings) = 0;
    // Values of the section's entries (the text after the first "=").
    virtual void ReadSectionValues(const std::string& section, std::vector<std::string>& strings) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& key) = 0;
    virtual void UpdateFile() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

private:
    std::string FFileName;
};

// The file engine: section index by offset into the file's text, one cached section.
// Section names match without regard to case, keys exactly; the first occurrence counts.
class TQorvaIniFile : public TQorvaCustomIniFile {
public:
    // Reads the file, creating it empty when missing.
    explicit TQorvaIniFile(std::string fileName);
    ~TQorvaIniFile() override;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    void ReadSection(const std::string& section, std::vector<std::string>& strings) override;
    void ReadSections(std::vector<std::string>& strings) override;
    void ReadSectionValues(const std::string& section, std::vector<std::string>& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& key) override;
    // Outside BeginUpdate/EndUpdate every write reaches the disk at once. Between them the
    // writes collect in memory (reads see them) and the outermost EndUpdate (or UpdateFile)
    // rewrites the file once: a whole settings save is one rewrite instead of a hundred.
    // Every rewrite applies the changes to the file as it is then, under the file's lock.
    void UpdateFile() override;
    void BeginUpdate() override { ++FUpdateDepth; }
    void EndUpdate() override;
    virtual bool ValueExists(const std::string& section, const std::string& key);

    // False when the file could be neither read nor created (then reads give defaults).
    bool IsOpen() const { return FIsOpen; }
    // How the file was read; a rewrite keeps Windows-1250 when every character fits.
    TTextEncoding Encoding() const { return FEncoding; }
    // Lines (from 1) left out when the file was opened because they were damaged (a NUL
    // character). A rewrite drops such lines and first keeps the file as it was in a copy
    // beside it, named by DamagedCopy (empty while none was made).
    const std::vector<int>& DamagedLines() const { return FDamagedLines; }
    const std::string& DamagedCopy() const { return FDamagedCopy; }

private:
    struct TIndexedSection {
        std::string Name;  // as first written in the file
        size_t Offset;     // of its header line in FText; NotInFile until a write put it there
    };
    static constexpr size_t NotInFile = size_t(-1);
    struct TCachedLine {
        std::string_view Key, Value;  // views into FText
        size_t Offset;
    };

    void Open();
    void BuildIndex();
    void LoadSection(const std::string& section);
    const TIndexedSection* FindSection(const std::string& section) const;
    std::string TargetPath() const;
    // lineBreak: the one the file uses, so that a rewrite keeps it.
    std::vector<std::string> ReadLines(const std::string& path, TTextEncoding& encoding, std::string& lineBreak,
                                       std::vector<int>& damagedLines) const;
    void Change(const TIniChange& change);
    void Commit(const std::vector<TIniChange>& changes);
    void WriteToDisk(const std::string& target, const std::string& text, TTextEncoding encoding);

    bool FIsOpen = false;
    std::string FText;  // the file's text (UTF-8) as last read or written
    TTextEncoding FEncoding = TTextEncoding::teUtf8;
    std::map<std::string, TIndexedSection> FSectionIndex;  // by upper-cased name
    std::string FCachedSectionName;
    std::vector<TCachedLine> FCachedLines;
    int FUpdateDepth = 0;
    std::vector<TIniChange> FPendingChanges;  // made since the outermost BeginUpdate
    std::vector<int> FDamagedLines;
    std::string FDamagedCopy;
};

// The class the settings and language code use: adds the defaults-only switch.
class TQfsIniFile : public TQorvaIniFile {
public:
    using TQorvaIniFile::TQorvaIniFile;

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) override;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) override;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) override;

    // While on, ReadString, ReadInteger and ReadBool return their default without reading.
    bool DefaultsOnly = false;
};
