// Disc facts through libdvdread.
#include "Platform/Media/DvdDisc.h"

#include "qlib/FileTools.h"
#include "qlib/Trace.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The library's complaints go to the trace, not to the user's terminal.
void LogToTrace(void*, dvd_logger_level_t, const char* format, va_list args)
{
    // Messages longer than the 511 characters the buffer holds are cut short by vsnprintf, not
    // split across trace lines.
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    TraceFormat("[libdvdread] %s", line);
}

// A static object, so the address handed to DVDOpen2 stays valid for as long as any reader opened
// with it.
const dvd_logger_cb Logger{LogToTrace};

// With this deleter and the one below, every early return of ReadDvdDisc closes the reader and any
// opened information files.
struct TReaderClose {
    void operator()(dvd_reader_t* reader) const { DVDClose(reader); }
};
struct TIfoClose {
    void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
using TReader = std::unique_ptr<dvd_reader_t, TReaderClose>;
using TIfo = std::unique_ptr<ifo_handle_t, TIfoClose>;

// Reads size bytes starting at at, most significant first, so bytes 00 00 01 02 give 0x102 = 258;
// callers must make sure at + size fits inside bytes.
uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

// libdvdread frees the title table of VIDEO_TS.IFO twice when the table is empty or cut
// short (and tries the backup file the same way), so both files' tables are checked before
// the library reads them. A file that cannot be opened is left to the library.
bool TitleTablesHoldTogether(dvd_reader_t* reader)
{
    // Block is the 2048-byte DVD sector; MaxInfoBytes caps the read at 16 MiB, whatever size the
    // file claims.
    constexpr size_t Block = 2048, MaxInfoBytes = 16u << 20;
    // The main information file is checked first and then its backup, since the library may fall
    // back to the backup.
    for (dvd_read_domain_t domain : {DVD_READ_INFO_FILE, DVD_READ_INFO_BACKUP_FILE}) {
        dvd_file_t* file = DVDOpenFile(reader, 0, domain);
        if (!file)
            continue;
        const ssize_t blocks = DVDFileSize(file);
        // DVDFileSize counts blocks, so 3 blocks become 6144 bytes; a size of zero or less leaves
        // the vector empty and the file is skipped.
        std::vector<uint8_t> bytes(blocks > 0 ? std::min(size_t(blocks) * Block, MaxInfoBytes) : 0);
        // A short read counts as unreadable, and the file is then left to the library.
        const bool read = !bytes.empty() && DVDReadBytes(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        DVDCloseFile(file);
        // 0xC8 bytes are needed so that the four-byte table pointer at 0xC4 can be read; without
        // the "DVDVIDEO-VMG" identifier the bytes are not treated as a title table.
        if (!read || bytes.size() < 0xC8 || std::memcmp(bytes.data(), "DVDVIDEO-VMG", 12) != 0)
            continue;  // not a title table the library would read
        // The pointer counts sectors, so a value of 2 puts the table at byte 4096.
        const size_t table = size_t(BigEndian(bytes, 0xC4, 4)) * Block;
        // A zero pointer means the file names no title table, so there is nothing here to check.
        if (table == 0)
            continue;
        // The table's 8-byte header must lie inside the bytes read, otherwise the table is cut
        // short.
        if (table + 8 > bytes.size())
            return false;
        // The header holds the title count in two bytes and, four bytes further on, the offset of
        // the table's last byte.
        const uint32_t titles = BigEndian(bytes, table, 2), lastByte = BigEndian(bytes, table + 4, 4);
        // Each title takes 12 bytes after the 8-byte header, so 3 titles need lastByte + 1 of at
        // least 44; the count must be from 1 to 99, and the whole table must lie inside the bytes
        // read.
        if (titles < 1 || titles > 99 || lastByte + 1 < 8 + titles * 12 || table + lastByte + 1 > bytes.size())
            return false;
    }
    return true;
}

// Two decimal digits packed one per nibble: 0x25 gives 2 * 10 + 5 = 25.
int Bcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0f); }

double Seconds(const dvd_time_t& time)
{
    // The low six bits of frame_u hold the frame count in BCD, and the top two bits pick the rate:
    // both set means 30 frames a second, anything else 25.
    int frames = Bcd(time.frame_u & 0x3f);
    double rate = (time.frame_u & 0xc0) == 0xc0 ? 30 : 25;
    // For example, 01:02:03 with frame_u 0xC6 gives 3600 + 120 + 3 + 6/30 = 3723.2 seconds.
    return Bcd(time.hour) * 3600.0 + Bcd(time.minute) * 60.0 + Bcd(time.second) + frames / rate;
}

// Where each chapter of a title set's title starts. A chapter is a program of a program
// chain; the chains of a title play one after another; of the cells of an angle block only
// the first counts, the others are the same time seen from other angles. Empty when the
// tables do not hold together.
std::vector<double> ChapterStarts(const ifo_handle_t* vts, int vtsTitle)
{
    // An out-of-range title number, or a missing chapter or chain table, yields an empty list
    // instead of an index out of bounds.
    if (!vts->vts_ptt_srpt || !vts->vts_pgcit || vtsTitle < 1 || vtsTitle > vts->vts_ptt_srpt->nr_of_srpts)
        return {};
    const ttu_t& title = vts->vts_ptt_srpt->title[vtsTitle - 1];
    std::vector<double> starts;
    double chainStart = 0, chainLength = 0;
    int chain = 0;
    // One start is pushed for each chapter, so a complete result has as many entries as the title
    // has chapters.
    for (int i = 0; i < title.nr_of_ptts; ++i) {
        const ptt_info_t& ptt = title.ptt[i];
        if (ptt.pgcn < 1 || ptt.pgcn > vts->vts_pgcit->nr_of_pgci_srp)
            return {};
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[ptt.pgcn - 1].pgc;
        if (!pgc || !pgc->program_map || !pgc->cell_playback || ptt.pgn < 1 || ptt.pgn > pgc->nr_of_programs)
            return {};
        // When a chapter's chain differs from the previous chapter's, the previous chain's whole
        // length is added first; with a 600-second chain 1 followed by chain 2, a chapter at chain
        // 2's first program starts at 600.
        if (ptt.pgcn != chain) {
            chainStart += chainLength;
            chain = ptt.pgcn;
            chainLength = Seconds(pgc->playback_time);
        }
        double offset = 0;
        // program_map gives the first cell of the chapter's program, so the cells before it are
        // summed, never past nr_of_cells; an angle block contributes only its first cell.
        for (int cell = 1; cell < pgc->program_map[ptt.pgn - 1] && cell <= pgc->nr_of_cells; ++cell) {
            const cell_playback_t& playback = pgc->cell_playback[cell - 1];
            if (playback.block_type != BLOCK_TYPE_ANGLE_BLOCK || playback.block_mode == BLOCK_MODE_FIRST_CELL)
                offset += Seconds(playback.playback_time);
        }
        starts.push_back(chainStart + offset);
    }
    return starts;
}

// A language given on the disc is kept as its two packed bytes; since any two-letter code exceeds
// 0x100, an absent or zero code gives -1.
int LanguageFromDisc(bool given, uint16_t code)
{
    return given && code > 0x100 ? int(code) : -1;
}

// A folder holding VIDEO_TS (any case), or the VIDEO_TS folder itself: the disc's root.
std::string FolderRoot(const fs::path& folder)
{
    // The name is upper-cased before the comparison, so "video_ts" and "Video_TS" also match.
    auto isVideoTs = [](const fs::path& p) {
        std::string name = p.filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::toupper);
        return name == "VIDEO_TS";
    };
    // A trailing slash leaves no filename: "/media/disc/" normalises to "/media/disc/", and its
    // parent_path gives "/media/disc".
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    std::error_code error;
    // Given the VIDEO_TS folder itself, the root is the folder above it.
    if (isVideoTs(normal))
        return normal.parent_path().string();
    // If the folder cannot be listed, the error code ends the loop with no entries, and the result
    // is empty.
    for (const auto& entry : fs::directory_iterator(normal, error))
        if (entry.is_directory(error) && isVideoTs(entry.path()))
            return normal.string();
    return {};
}

// Every failure is traced as well as returned, so the reason is recorded even when the caller
// shows nothing.
TDvdDiscInfo Fail(TDvdProblem problem, std::string message)
{
    TDvdDiscInfo info;
    info.Problem = problem;
    info.Message = std::move(message);
    TraceLine("[ReadDvdDisc] " + info.Message);
    return info;
}

struct TLanguage {
    const char* Code;
    const char* Name;
};

// ISO 639-1 codes with English names.
constexpr TLanguage Languages[] = {
    {"aa", "Afar"}, {"ab", "Abkhazian"}, {"af", "Afrikaans"}, {"am", "Amharic"}, {"ar", "Arabic"},
    {"as", "Assamese"}, {"ay", "Aymara"}, {"az", "Azerbaijani"}, {"ba", "Bashkir"}, {"be", "Belarusian"},
    {"bg", "Bulgarian"}, {"bh", "Bihari"}, {"bi", "Bislama"}, {"bn", "Bengali"}, {"bo", "Tibetan"},
    {"br", "Breton"}, {"bs", "Bosnian"}, {"ca", "Catalan"}, {"co", "Corsican"}, {"cs", "Czech"},
    {"cy", "Welsh"}, {"da", "Danish"}, {"de", "German"}, {"dz", "Dzongkha"}, {"el", "Greek"},
    {"en", "English"}, {"eo", "Esperanto"}, {"es", "Spanish"}, {"et", "Estonian"}, {"eu", "Basque"},
    {"fa", "Persian"}, {"fi", "Finnish"}, {"fj", "Fijian"}, {"fo", "Faroese"}, {"fr", "French"},
    {"fy", "Western Frisian"}, {"ga", "Irish"}, {"gd", "Scottish Gaelic"}, {"gl", "Galician"},
    {"gn", "Guarani"}, {"gu", "Gujarati"}, {"ha", "Hausa"}, {"he", "Hebrew"}, {"hi", "Hindi"},
    {"hr", "Croatian"}, {"hu", "Hungarian"}, {"hy", "Armenian"}, {"ia", "Interlingua"},
    {"id", "Indonesian"}, {"ie", "Interlingue"}, {"ik", "Inupiaq"}, {"is", "Icelandic"}, {"it", "Italian"},
    {"iu", "Inuktitut"}, {"ja", "Japanese"}, {"jv", "Javanese"}, {"ka", "Georgian"}, {"kk", "Kazakh"},
    {"kl", "Greenlandic"}, {"km", "Khmer"}, {"kn", "Kannada"}, {"ko", "Korean"}, {"ks", "Kashmiri"},
    {"ku", "Kurdish"}, {"ky", "Kyrgyz"}, {"la", "Latin"}, {"lb", "Luxembourgish"}, {"ln", "Lingala"},
    {"lo", "Lao"}, {"lt", "Lithuanian"}, {"lv", "Latvian"}, {"mg", "Malagasy"}, {"mi", "Maori"},
    {"mk", "Macedonian"}, {"ml", "Malayalam"}, {"mn", "Mongolian"}, {"mo", "Moldavian"}, {"mr", "Marathi"},
    {"ms", "Malay"}, {"mt", "Maltese"}, {"my", "Burmese"}, {"na", "Nauru"}, {"ne", "Nepali"},
    {"nl", "Dutch"}, {"no", "Norwegian"}, {"oc", "Occitan"}, {"om", "Oromo"}, {"or", "Oriya"},
    {"pa", "Punjabi"}, {"pl", "Polish"}, {"ps", "Pashto"}, {"pt", "Portuguese"}, {"qu", "Quechua"},
    {"rm", "Romansh"}, {"rn", "Kirundi"}, {"ro", "Romanian"}, {"ru", "Russian"}, {"rw", "Kinyarwanda"},
    {"sa", "Sanskrit"}, {"sd", "Sindhi"}, {"sg", "Sango"}, {"sh", "Serbo-Croatian"}, {"si", "Sinhala"},
    {"sk", "Slovak"}, {"sl", "Slovenian"}, {"sm", "Samoan"}, {"sn", "Shona"}, {"so", "Somali"},
    {"sq", "Albanian"}, {"sr", "Serbian"}, {"ss", "Swati"}, {"st", "Southern Sotho"}, {"su", "Sundanese"},
    {"sv", "Swedish"}, {"sw", "Swahili"}, {"ta", "Tamil"}, {"te", "Telugu"}, {"tg", "Tajik"},
    {"th", "Thai"}, {"ti", "Tigrinya"}, {"tk", "Turkmen"}, {"tl", "Tagalog"}, {"tn", "Tswana"},
    {"to", "Tonga"}, {"tr", "Turkish"}, {"ts", "Tsonga"}, {"tt", "Tatar"}, {"tw", "Twi"},
    {"ug", "Uyghur"}, {"uk", "Ukrainian"}, {"ur", "Urdu"}, {"uz", "Uzbek"}, {"vi", "Vietnamese"},
    {"vo", "Volapuk"}, {"wo", "Wolof"}, {"xh", "Xhosa"}, {"yi", "Yiddish"}, {"yo", "Yoruba"},
    {"za", "Zhuang"}, {"zh", "Chinese"}, {"zu", "Zulu"},
};

} // namespace

namespace {

// The bytes an ISO 9660 image says it holds (its primary volume descriptor's block count);
// 0 when the file does not say.
uint64_t ImageDeclaredSize(const std::string& path)
{
    std::ifstream image(path, std::ios::binary);
    unsigned char descriptor[88] = {};
    // The primary volume descriptor sits at sector 16 (byte 32768): its type byte must be 1,
    // followed by the "CD001" identifier.
    if (!image.seekg(16 * 2048) || !image.read(reinterpret_cast<char*>(descriptor), sizeof descriptor) ||
        descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0)
        return 0;
    // Bytes 80 to 83 hold the volume's block count least significant first; the top byte is
    // widened to 64 bits before its shift so it cannot overflow an int.
    uint64_t blocks = descriptor[80] | descriptor[81] << 8 | descriptor[82] << 16 | uint64_t(descriptor[83]) << 24;
    return blocks * 2048;
}

} // namespace

TDvdDiscInfo ReadDvdDisc(const std::string& path)
{
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // Checking for an empty path here makes an empty argument report "not found" rather than an
    // open failure later.
    if (path.empty() || error || !fs::exists(status))
        return Fail(dpNotFound, "\"" + path + "\" does not exist.");
    std::string root = path;
    // For a folder, the disc root found inside it replaces path as what the library opens.
    if (fs::is_directory(status)) {
        root = FolderRoot(path);
        if (root.empty())
            return Fail(dpNotADisc, "\"" + path + "\" holds no VIDEO_TS folder: it is not a DVD-Video disc.");
    } else if (access(path.c_str(), R_OK) != 0) {
        return Fail(dpUnreadable, "Cannot read \"" + path + "\".");
    } else if (fs::is_regular_file(status) && fs::file_size(path, error) < 32768 * 2) {
        return Fail(dpNotADisc, "\"" + path + "\" is too small to be a DVD image.");
    } else if (fs::is_regular_file(status) && fs::file_size(path, error) < ImageDeclaredSize(path)) {
        // Cut short, the image may still show its menus before playback fails in the middle
        // with a misleading reason.
        return Fail(dpDamaged, "\"" + path + "\": the disc image is damaged or incomplete (shorter than its file "
                               "system says).");
    }

    // For a folder, root is the folder holding VIDEO_TS; for a file or device it is the path
    // unchanged.
    TReader reader(DVDOpen2(nullptr, &Logger, root.c_str()));
    // An unopenable block device is reported as unreadable, since a drive may simply hold no disc;
    // anything else is reported as not a disc.
    if (!reader)
        return Fail(fs::is_block_file(status) ? dpUnreadable : dpNotADisc,
                    "Cannot open \"" + path + "\" as a DVD-Video disc.");
    // This check must come before ifoOpen(…, 0), since that call is where the library reads the
    // title table.
    if (!TitleTablesHoldTogether(reader.get()))
        return Fail(dpDamaged, "The disc's title table (in VIDEO_TS.IFO) is damaged.");
    TIfo vmg(ifoOpen(reader.get(), 0));
    // Character devices count as drives too, so an unreadable drive is reported as a disc that
    // cannot be read rather than a damaged one.
    bool device = fs::is_block_file(status) || fs::is_character_file(status);
    if ((!vmg || !vmg->tt_srpt) && device)
        return Fail(dpUnreadable, "The disc in \"" + path + "\" cannot be read: no disc, or not a DVD-Video disc.");
    if (!vmg || !vmg->tt_srpt)
        return Fail(fs::is_directory(status) ? dpDamaged : dpNotADisc,
                    fs::is_directory(status) ? "The disc's main information file (VIDEO_TS.IFO) cannot be read."
                                             : "\"" + path + "\" is not a DVD image, or the image is cut short or damaged.");

    TDvdDiscInfo info;
    info.Root = root;
    // Title sets are numbered from 1, so slot 0 stays unused; each set's file is opened at most
    // once, even when several titles share it, and all are closed when the vector goes.
    std::vector<TIfo> titleSets(vmg->vmgi_mat->vmg_nr_of_title_sets + 1);
    for (int i = 0; i < vmg->tt_srpt->nr_of_srpts; ++i) {
        const title_info_t& entry = vmg->tt_srpt->title[i];
        TDvdTitle title;
        title.Chapters = entry.nr_of_ptts;
        title.Angles = entry.nr_of_angles;
        int set = entry.title_set_nr;
        // A set number outside 1 to the disc's set count would index past the vector.
        if (set < 1 || set >= int(titleSets.size()))
            return Fail(dpDamaged, "The disc's title table names a title set it does not have.");
        if (!titleSets[set]) {
            titleSets[set].reset(ifoOpen(reader.get(), set));
            if (!titleSets[set])
                return Fail(dpDamaged, "The information file of title set " + std::to_string(set) +
                                           " cannot be read.");
        }
        ifo_handle_t* vts = titleSets[set].get();
        const vtsi_mat_t* mat = vts->vtsi_mat;
        // A video_format of 1 gives 25 frames a second; any other value gives 30.
        title.FramesPerSecond = mat->vts_video_attr.video_format == 1 ? 25 : 30;
        // At most 8 audio streams and 32 subpicture streams are taken, whatever counts the disc
        // gives.
        for (int a = 0; a < mat->nr_of_vts_audio_streams && a < 8; ++a)
            title.Audio.push_back({LanguageFromDisc(mat->vts_audio_attr[a].lang_type == 1, mat->vts_audio_attr[a].lang_code),
                                   mat->vts_audio_attr[a].audio_format});
        for (int s = 0; s < mat->nr_of_vts_subp_streams && s < 32; ++s)
            title.Subpictures.push_back(LanguageFromDisc(mat->vts_subp_attr[s].type == 1, mat->vts_subp_attr[s].lang_code));
        int vtsTitle = entry.vts_ttn;
        title.ChapterStarts = ChapterStarts(vts, vtsTitle);
        // The title's length and chapter-play restriction come from the chain of its first chapter
        // only.
        if (vts->vts_ptt_srpt && vtsTitle >= 1 && vtsTitle <= vts->vts_ptt_srpt->nr_of_srpts &&
            vts->vts_ptt_srpt->title[vtsTitle - 1].nr_of_ptts > 0 && vts->vts_pgcit) {
            int pgcn = vts->vts_ptt_srpt->title[vtsTitle - 1].ptt[0].pgcn;
            // A program chain the library could not read is left null.
            const pgc_t* pgc = pgcn >= 1 && pgcn <= vts->vts_pgcit->nr_of_pgci_srp ? vts->vts_pgcit->pgci_srp[pgcn - 1].pgc
                                                                                    : nullptr;
            if (pgc) {
                title.Seconds = Seconds(pgc->playback_time);
                title.ChapterPlayForbidden = pgc->prohibited_ops.chapter_search_or_play;
            }
        }
        info.Titles.push_back(std::move(title));
    }
    // A disc whose every title has zero chapters, or that lists no titles, is refused.
    bool playable = std::any_of(info.Titles.begin(), info.Titles.end(),
                                [](const TDvdTitle& title) { return title.Chapters > 0; });
    if (!playable)
        return Fail(dpNoTitles, "The disc has no title that can be played.");
    return info;
}

std::string FirstOpticalDrive()
{
    // "drive name:\tsr1\tsr0": the kernel lists the drives newest first.
    std::string table = ReadFileBytes("/proc/sys/dev/cdrom/info").value_or("");
    // "drive name:" is 11 characters long, which is why the names start at + 11.
    size_t at = table.find("drive name:");
    if (at != std::string::npos) {
        // Without a newline, find returns npos, and the oversized length makes substr stop at the
        // end of the table.
        std::string line = table.substr(at + 11, table.find('\n', at) - at - 11);
        std::vector<std::string> names;
        for (size_t start = 0; start < line.size();) {
            size_t begin = line.find_first_not_of(" \t", start);
            if (begin == std::string::npos)
                break;
            size_t end = line.find_first_of(" \t", begin);
            names.push_back(line.substr(begin, end - begin));
            start = end == std::string::npos ? line.size() : end;
        }
        if (!names.empty())
            return "/dev/" + names.back();
    }
    // Without the kernel table, the common device names are tried in order; none existing gives an
    // empty string.
    for (const char* device : {"/dev/dvd", "/dev/cdrom", "/dev/sr0"})
        if (fs::exists(device))
            return device;
    return {};
}

int DvdLanguageId(const std::string& code)
{
    if (code.size() != 2)
        return -1;
    // Two characters, lower-cased, packed high byte first: "EN" and "en" both give 0x656E = 25966.
    return (uint8_t(std::tolower(code[0])) << 8) | uint8_t(std::tolower(code[1]));
}

std::string DvdLanguageCode(int id)
{
    // Anything at or below 0x100, including -1 for unknown, and anything wider than 16 bits has no
    // code.
    if (id <= 0x100 || id > 0xffff)
        return {};
    // The inverse of DvdLanguageId: 0x656E gives "en".
    return {char(id >> 8), char(id & 0xff)};
}

std::string DvdLanguageName(int id)
{
    std::string code = DvdLanguageCode(id);
    // A linear search of the table; an id with no code, or a code not listed, gives an empty name.
    for (const TLanguage& language : Languages)
        if (code == language.Code)
            return language.Name;
    return {};
}
