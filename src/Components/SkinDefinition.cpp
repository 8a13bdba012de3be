// Skin definitions from Skin.qps files and from the built-in base skin.
#include "Components/SkinDefinition.h"

#include "Components/QorvaDIB.h"
#include "qlib/FileTools.h"
#include "qlib/Trace.h"
#include "qlib/TextTools.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Indexed by TControlType value: position i is the name ControlTypeFromName maps to type i and
// ControlTypeName returns for it, so the order must follow the enum.
constexpr std::array<const char*, 8> ControlTypeNames = {
    "Unknown",       "RegionedForm",        "RegionedButton",      "RegionedStatus", "RegionedSliderBackground",
    "RegionedSliderButton", "RegionedFlatSlider", "SkinLabel"};

// Bitmaps larger than this are not read: no skin strip comes near it.
constexpr uintmax_t MaxBitmapFileBytes = 32u << 20;
// A skin draws a window on the screen: no bitmap of it needs more than 2048 × 2048 pixels.
constexpr int64_t MaxSkinBitmapPixels = int64_t(4) << 20;

// Parses the whole text as a base-10 int. A single leading '+' is skipped because std::from_chars
// rejects it. Trailing characters, overflow or empty text make it fail: "+12" gives 12, while
// "12a" fails.
bool ParseDecimal(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// True when every component of folder is a leading component of path. The comparison goes
// component by component, not as text, so /skins/x matches /skins but /skinsX/x does not. Folder
// must not end in an empty component.
bool WithinFolder(const fs::path& folder, const fs::path& path)
{
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

// A base-skin row: the fields the table gives, the rest at their defaults.
TButtonProperty Row(const char* name, TControlType type, const char* resource, int count, int x, int y, int height,
                    int width, int split, bool visible, bool transparent)
{
    // The resource argument goes into FontName: for base-skin controls it names the bitmap
    // resource LoadBitmapResource loads, and for labels it is the font. Arguments run x, y, then
    // height before width.
    TButtonProperty row;
    row.Name = name;
    row.ControlType = type;
    row.FontName = resource;
    row.ButtonCount = count;
    row.XCoord = x;
    row.YCoord = y;
    row.Height = height;
    row.Width = width;
    row.SplitMode = TSplitMode(split);
    row.Visible = visible;
    row.Transparent = transparent;
    return row;
}

TButtonProperty LabelRow(const char* name, int x, int y, int width, const char* font, int size, bool bold)
{
    // Labels have no bitmap, frame count or height; the white FontColor is what makes IsUsable
    // accept them.
    TButtonProperty row = Row(name, ctSkinLabel, font, 0, x, y, 0, width, 0, true, true);
    row.FontSize = size;
    row.FontStyleBold = bold;
    row.AutoSize = true;
    row.FontColor = 0xFFFFFF;
    return row;
}

const std::vector<TButtonProperty>& BaseSkinTable()
{
    // Built once on first use and shared by every later lookup.
    static const std::vector<TButtonProperty> table = [] {
        const auto B = ctRegionedButton;
        return std::vector<TButtonProperty>{
            Row("PlayerControl.rbPlay", B, "PlayerControl.Play", 4, 44, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbPause", B, "PlayerControl.Pause", 4, 75, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbStop", B, "PlayerControl.Stop", 4, 106, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbLoadFilm", B, "PlayerControl.LoadFilm", 4, 13, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbLoadText", B, "PlayerControl.LoadText", 4, 137, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbFixAviFile", B, "PlayerControl.FixAviFile", 4, 172, 56, 11, 11, 2, true, false),
            Row("PlayerControl.rbSubtitleEditor", B, "PlayerControl.SubtitleEditor", 4, 168, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbFullScreen", B, "PlayerControl.FullScreen", 4, 216, 70, 17, 17, 2, true, true),
            Row("PlayerControl.rbZoomFull", B, "PlayerControl.ZoomFull", 4, 258, 21, 24, 38, 2, false, true),
            Row("PlayerControl.rbZoomIn", B, "PlayerControl.ZoomIn", 4, 70, 144, 19, 54, 1, true, true),
            Row("PlayerControl.rbZoomOut", B, "PlayerControl.ZoomOut", 4, 124, 144, 18, 66, 1, true, true),
            Row("PlayerControl.rbZoomOneToOne", B, "PlayerControl.ZoomOneToOne", 4, 258, 59, 26, 38, 2, false, true),
            Row("PlayerControl.rbLoadSkin", B, "PlayerControl.LoadSkin", 4, 199, 93, 19, 26, 2, true, true),
            Row("PlayerControl.rbHide", B, "PlayerControl.Hide", 4, 205, 45, 17, 17, 2, true, true),
            Row("PlayerControl.rbExit", B, "PlayerControl.Exit", 4, 184, 26, 17, 17, 2, true, true),
            Row("PlayerControl.SliderBackground", ctRegionedSliderBackground, "PlayerControl.SliderBackground", 3, 93,
                125, 4, 125, 1, true, false),
            Row("PlayerControl.SliderButton", ctRegionedSliderButton, "PlayerControl.SliderButton", 4, 104, 122, 10,
                27, 2, true, true),
            Row("PlayerControl.slSoundVolume", ctRegionedFlatSlider, "PlayerControl.SoundVolume", 10, 146, 75, 9, 60,
                1, true, false),
            Row("PlayerControl.SubtitleLED", ctRegionedStatus, "PlayerControl.SubtitleLED", 3, 42, 123, 15, 14, 1,
                true, true),
            Row("PlayerControl.AC3Status", ctRegionedStatus, "PlayerControl.AC3Status", 4, 8, 71, 14, 24, 1, true,
                true),
            Row("PlayerControl", ctRegionedForm, "PlayerControl", 1, 0, 0, 179, 240, 1, true, true),
            LabelRow("PlayerControl.slFileName", 38, 22, 138, "Comic Sans MS", 8, false),
            LabelRow("PlayerControl.slVideoInfo", 8, 57, 135, "Comic Sans MS", 7, false),
            LabelRow("PlayerControl.slTime", 22, 38, 0, "Arial", 13, true),
            LabelRow("PlayerControl.slState", 32, 71, 98, "Comic Sans MS", 7, false),
        };
    }();
    return table;
}

}  // namespace

const char* ControlTypeName(TControlType type)
{
    // Values past the table's end give "Unknown".
    return type < ControlTypeNames.size() ? ControlTypeNames[type] : ControlTypeNames[0];
}

TControlType ControlTypeFromName(const std::string& text)
{
    // Compared with SameText, and the first match wins. Text matching no name gives ctUnknown.
    for (size_t i = 0; i < ControlTypeNames.size(); ++i)
        if (SameText(text, ControlTypeNames[i]))
            return TControlType(i);
    return ctUnknown;
}

bool TButtonProperty::IsUsable() const
{
    // The bitmap-strip types, the enum range from ctRegionedForm to ctRegionedFlatSlider, need
    // frames, a size and a loaded bitmap. Labels need only a parsed font colour. ctUnknown and any
    // other value are never usable.
    if (ControlType >= ctRegionedForm && ControlType <= ctRegionedFlatSlider)
        return ButtonCount != 0 && Height != 0 && Width != 0 && Bitmap.width() != 0 && Bitmap.height() != 0;
    if (ControlType == ctSkinLabel)
        return FontColor != -1;
    return false;
}

int32_t ParseColor(const std::string& value)
{
    std::string text = Trim(value);
    // Expects three integers separated by single spaces after trimming. A second blank between two
    // numbers leaves an empty field, which ParseDecimal refuses, so "1  2 3" gives -1.
    size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return -1;
    std::string red = text.substr(0, blank);
    text.erase(0, blank + 1);
    blank = text.find(' ');
    if (blank == std::string::npos)
        return -1;
    std::string green = text.substr(0, blank);
    std::string blue = text.substr(blank + 1);
    int r, g, b;
    if (!ParseDecimal(red, r) || !ParseDecimal(green, g) || !ParseDecimal(blue, b))
        return -1;
    // Each channel is reduced into 0..255, negatives too (-1 becomes 255), and packed with red in
    // the low byte: "255 128 0" gives 255 + 256·128 = 33023. Packed values never exceed 0xFFFFFF,
    // so -1 stays free as the no-colour result.
    auto byte = [](int v) { return ((v % 256) + 256) % 256; };
    return byte(r) + 256 * byte(g) + 65536 * byte(b);
}

QImage LoadBmpPicture(const std::string& path)
{
    std::string bytes;
    // A leading ':' marks a Qt resource path, read whole through QFile. Other paths go through
    // ReadFileBytes with the size cap.
    if (path.starts_with(':')) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            throw EInvalidGraphicOperation("cannot open \"" + path + "\"");
        QByteArray data = file.readAll();
        bytes.assign(data.constData(), size_t(data.size()));
    } else if (auto data = ReadFileBytes(path, MaxBitmapFileBytes)) {
        // Regular files only: a FIFO under a bitmap's name must not block the start.
        bytes = std::move(*data);
    } else {
        throw EInvalidGraphicOperation("\"" + path + "\" is no regular file of at most " +
                                       std::to_string(MaxBitmapFileBytes >> 20) + " MB");
    }
    TDIB dib;
    try {
        // Skin bitmaps are held to MaxSkinBitmapPixels, a quarter of the default TDIB limit. The
        // decoder's message is rewrapped with the path.
        dib.LoadFromBytes(bytes, MaxSkinBitmapPixels);
    } catch (const EInvalidGraphicOperation& error) {
        throw EInvalidGraphicOperation("\"" + path + "\": " + error.what());
    }
    if (dib.Empty())
        throw EInvalidGraphicOperation("\"" + path + "\" is empty");
    // Converting to RGB32 makes every pixel opaque.
    return dib.ToImage().convertToFormat(QImage::Format_RGB32);
}

QImage LoadBitmapResource(const std::string& name)
{
    // Case is ignored in the file name: "PlayerControl.Play" finds a file such as
    // playercontrol.play.bmp in :/skins/base, and the first matching entry in listing order is
    // loaded.
    QString wanted = QString::fromStdString(UpperCase(name)) + ".BMP";
    const QDir folder(":/skins/base");
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.toUpper() == wanted)
            return LoadBmpPicture(folder.filePath(entry).toStdString());
    throw EInvalidGraphicOperation("no bitmap resource named \"" + name + "\"");
}

std::optional<std::string> ResolveSkinPath(const std::string& skinsFolder, const std::string& relative)
{
    std::string path = relative;
    // Backslashes become slashes. Empty, absolute and drive-letter paths such as "C:..." are
    // refused before any file system access.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':'))
        return std::nullopt;
    std::error_code error;
    fs::path root = fs::weakly_canonical(fs::path(skinsFolder), error);
    if (error)
        return std::nullopt;
    // weakly_canonical can leave a trailing separator, giving an empty last component that
    // WithinFolder would then demand of the result; it is dropped here.
    if (root.filename().empty())
        root = root.parent_path();
    fs::path current = root;
    std::stringstream parts(path);
    std::string part;
    // Walks one component at a time so each can fall back to a SameText match. A ".." anywhere
    // refuses the whole path rather than being resolved.
    while (std::getline(parts, part, '/')) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        fs::path exact = current / part;
        // When the exact name is absent, the first directory entry whose name matches by SameText
        // is used. An unreadable folder or no match refuses the path.
        if (!fs::exists(exact, error)) {
            std::optional<fs::path> match;
            for (const auto& entry : fs::directory_iterator(current, error))
                if (SameText(entry.path().filename().string(), part)) {
                    match = entry.path();
                    break;
                }
            if (!match)
                return std::nullopt;
            exact = *match;
        }
        current = exact;
    }
    // The final canonical path resolves symbolic links, so a link inside the skins folder that
    // points outside it is still refused.
    fs::path real = fs::canonical(current, error);
    if (error || !WithinFolder(root, real))
        return std::nullopt;
    return real.string();
}

// ---------------------------------------------------------------------------------------

TSkinIniFile::TSkinIniFile(std::string fileName) : TQorvaIniFile(std::move(fileName)) { ReadSkinInfo(); }

void TSkinIniFile::ReadSkinInfo()
{
    const std::string section = "SkinInfo";
    FInfo.Name = ReadString(section, "Name", "");
    FInfo.AuthorName = ReadString(section, "AuthorName", "");
    FInfo.AuthorEmail = ReadString(section, "AuthorEmail", "");
    FInfo.AuthorNotes = ReadString(section, "AuthorNotes", "");
    FInfo.Generator = ReadString(section, "Generator", "");
    FInfo.AuthorWWW = ReadString(section, "AuthorWWW", "");
    FInfo.SkinEditor = ReadString(section, "SkinEditor", "");
    FInfo.Version = uint16_t(ReadInteger(section, "QorvaFilmPlayerVersion", 0));
    // A skin file counts as valid only with a non-empty Name and version 200.
    FIsValid = !FInfo.Name.empty() && FInfo.Version == 200;
}

std::string TSkinIniFile::SkinsFolder() const
{
    // Two levels up from the file: for /skins/Dark/Skin.qps this gives /skins/. A skin's
    // ButtonImage paths are therefore relative to the folder holding all skins, not to its own
    // folder.
    return fs::path(FileName()).parent_path().parent_path().string() + "/";
}

int32_t TSkinIniFile::ReadColor(const std::string& section, const std::string& key)
{
    return ParseColor(ReadString(section, key, ""));
}

TControlType TSkinIniFile::ReadControlType(const std::string& section, const std::string& key)
{
    return ControlTypeFromName(ReadString(section, key, "Unknown"));
}

bool TSkinIniFile::LoadButton(const std::string& section)
{
    // Both are reset first, so every false return leaves a default Button. BitmapError is
    // non-empty only when a bitmap failed to load.
    Button = TButtonProperty{};
    BitmapError.clear();
    if (section.empty())
        return false;
    try {
        TButtonProperty& b = Button;
        b.ControlType = ReadControlType(section, "ControlType");
        b.ButtonCount = ReadInteger(section, "ButtonCount", 0);
        b.LeftMargin = ReadInteger(section, "LeftMargin", 0);
        b.TopMargin = ReadInteger(section, "TopMargin", 0);
        b.RightMargin = ReadInteger(section, "RightMargin", 0);
        b.BottomMargin = ReadInteger(section, "BottomMargin", 0);
        b.XCoord = ReadInteger(section, "XCoord", 0);
        b.YCoord = ReadInteger(section, "YCoord", 0);
        b.Height = ReadInteger(section, "Height", 0);
        b.Width = ReadInteger(section, "Width", 0);
        int split = ReadInteger(section, "SplitMode", 0);
        // Out-of-range SplitMode, InteriorArea, Alignment and Layout values fall back to a default
        // instead of failing the section.
        b.SplitMode = split >= 0 && split <= 2 ? TSplitMode(split) : spNone;
        int interior = ReadInteger(section, "InteriorArea", 0);
        b.InteriorArea = interior >= 0 && interior <= 5 ? TInteriorArea(interior) : iaStretched;
        b.Visible = ReadBool(section, "Visible", true);
        b.Transparent = ReadBool(section, "Transparent", true);
        std::string image = ReadString(section, "ButtonImage", "");
        b.FontName = ReadString(section, "FontName", "");
        b.FontSize = ReadInteger(section, "FontSize", -1);
        b.FontColor = ReadColor(section, "FontColor");
        b.FontStyleBold = ReadBool(section, "FontStyleBold", false);
        b.FontStyleItalic = ReadBool(section, "FontStyleItalic", false);
        b.FontStyleUnderline = ReadBool(section, "FontStyleUnderline", false);
        b.AutoSize = ReadBool(section, "AutoSize", false);
        int alignment = ReadInteger(section, "Alignment", -1);
        b.Alignment = alignment >= 0 && alignment <= 2 ? uint8_t(alignment) : 0;
        int layout = ReadInteger(section, "Layout", -1);
        b.Layout = layout >= 0 && layout <= 2 ? uint8_t(layout) : 0;
        b.WordWrap = ReadBool(section, "WordWrap", false);
        b.Name = section;
        // A form is always visible, so its bitmap is always loaded when one is named.
        if (b.ControlType == ctRegionedForm)
            b.Visible = true;
        // Only visible controls load a bitmap, so an invisible bitmap control fails IsUsable and
        // returns false.
        if (b.Visible && !image.empty()) {
            std::optional<std::string> path = ResolveSkinPath(SkinsFolder(), image);
            // A path refused by ResolveSkinPath is thrown before the inner try, so it leaves
            // BitmapError empty.
            if (!path)
                throw EInvalidGraphicOperation("bitmap \"" + image + "\" is missing or outside the skins folder");
            try {
                b.Bitmap = LoadBmpPicture(*path);
            } catch (const std::exception& error) {
                BitmapError = error.what();
                // Rethrown to the outer handler, which traces the message and returns false.
                throw;
            }
        }
    } catch (const std::exception& error) {
        TraceLine(std::string("[TSkinIniFile.LoadButton] Exception raised: ") + error.what());
        return false;
    }
    // With every field read, the section succeeds only if it describes a usable control.
    return Button.IsUsable();
}

// ---------------------------------------------------------------------------------------

TSkinResources::TSkinResources()
{
    // Describes the built-in skin; Version 200 matches the value ReadSkinInfo demands of skin
    // files.
    FInfo.Name = "Qorva Graphite";
    FInfo.AuthorName = "Qorva Player developers";
    FInfo.AuthorEmail = "skins@qorvaplayer.example";
    FInfo.AuthorNotes = "The built-in skin: a dark graphite panel with blue highlights.";
    FInfo.AuthorWWW = "https://www.qorvaplayer.example/skins";
    FInfo.Version = 200;
}

bool TSkinResources::LoadButton(const std::string& controlName)
{
    Button = TButtonProperty{};
    const std::string wanted = UpperCase(controlName);
    const auto& table = BaseSkinTable();
    // Names are compared after UpperCase on both sides, and the first table row with that name is
    // used.
    auto row = std::find_if(table.begin(), table.end(), [&](const TButtonProperty& r) { return UpperCase(r.Name) == wanted; });
    if (row == table.end()) {
        TraceLine("[TSkinResources.LoadButton] Warning: Skin Definition not found for button named \"" + controlName +
                  "\"");
        return false;
    }
    try {
        Button = *row;
        // Labels keep no bitmap. Other rows load the resource their FontName field names, and a
        // missing resource is traced and returns false.
        if (Button.ControlType != ctSkinLabel)
            Button.Bitmap = LoadBitmapResource(Button.FontName);
    } catch (const std::exception& error) {
        TraceLine(std::string("[TSkinResources.LoadButton] Exception raised: ") + error.what());
        return false;
    }
    return Button.IsUsable();
}
