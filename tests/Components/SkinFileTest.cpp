// Skin.qps readings, bitmap paths from Windows-made skins, damaged bitmaps, the built-in base
// skin, and the skin manager's list and choice rules, on real skin folders in a temp folder.
#include "Components/QorvaDIB.h"
#include "Components/SkinDefinition.h"
#include "Components/SkinManager.h"
#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Writes a solid-colour picture through TDIB as 24-bit BMP bytes, the format the skin loader
// reads.
std::string Bmp(int width, int height, QRgb colour = qRgb(10, 20, 30))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    TDIB dib;
    dib.Assign(image, 24);
    std::ostringstream out;
    dib.SaveToStream(out);
    return out.str();
}

std::string SkinInfo(const std::string& name, int version = 200)
{
    // Builds the [SkinInfo] section with CRLF line ends; the version defaults to 200, the same as
    // the base skin's.
    return "[SkinInfo]\r\nName=" + name + "\r\nAuthorName=A. Author\r\nAuthorWWW=https://skins.example\r\n"
           "QorvaFilmPlayerVersion=" + std::to_string(version) + "\r\n";
}

// Records what the manager hands a control.
struct TRecordingControl : TSkinnable {
    // Applied counts ApplyDefinition calls and Last keeps the latest definition;
    // RestoreRequestedVisibility sets Shown from SkinVisible, so Shown follows what the skin
    // allows.
    TRecordingControl(std::string name, TSkinKind kind = skControl) : Name(std::move(name)), Kind(kind) {}
    TSkinKind SkinKind() const override { return Kind; }
    std::string ControlName() const override { return Name; }
    void ApplyDefinition(const TButtonProperty& d) override
    {
        ++Applied;
        Last = d;
        SkinVisible = d.Visible;
    }
    void SetSkinVisible(bool visible) override { SkinVisible = visible; }
    void SetShown(bool shown) override { Shown = shown; }
    void RestoreRequestedVisibility() override { Shown = SkinVisible; }
    std::string Name;
    TSkinKind Kind;
    int Applied = 0;
    TButtonProperty Last;
    bool SkinVisible = true, Shown = true;
};

class SkinFiles : public testing::Test {
protected:
    std::string Skins() const { return Folder / "Skins"; }
    std::string AddSkin(const std::string& folder, const std::string& qps) { return Put("Skins/" + folder + "/Skin.qps", qps); }
    std::string Put(const std::string& name, const std::string& bytes)
    {
        // Parent folders are created first, so nested names such as Skins/Blue/Play.bmp can be
        // written.
        fs::create_directories(fs::path(Folder / name).parent_path());
        return Folder.Write(name, bytes);
    }
    TempFolder Folder;
};

} // namespace

TEST_F(SkinFiles, ControlSectionsReadWithDefaultsClampsAndColours)
{
    Put("Skins/Blue/Play.bmp", Bmp(40, 10));
    std::string file = AddSkin("Blue", SkinInfo("Blue") +
        "[PlayerControl.rbPlay]\r\nControlType=regionedbutton\r\nButtonCount=4\r\nSplitMode=7\r\n"
        "InteriorArea=-1\r\nXCoord=5\r\nYCoord=6\r\nWidth=10\r\nHeight=10\r\nAlignment=9\r\n"
        "ButtonImage=blue\\PLAY.BMP\r\n"
        "[PlayerControl.slTime]\r\nControlType=skinlabel\r\nFontColor=0 128 255\r\nAlignment=2\r\nLayout=1\r\n"
        "[PlayerControl.slState]\r\nControlType=SkinLabel\r\nFontColor=0  128 255\r\n"
        "[PlayerControl.rbHidden]\r\nControlType=RegionedButton\r\nVisible=0\r\nButtonCount=4\r\nWidth=1\r\n"
        "Height=1\r\nButtonImage=Blue\\Play.bmp\r\n"
        "[PlayerControl]\r\nControlType=RegionedForm\r\nVisible=0\r\nButtonCount=1\r\nWidth=40\r\nHeight=10\r\n"
        "ButtonImage=Blue/Play.bmp\r\n"
        "[PlayerControl.Odd]\r\nControlType=Gadget\r\nButtonCount=1\r\nWidth=1\r\nHeight=1\r\nButtonImage=Blue\\Play.bmp\r\n");
    // Each LoadButton below reads one section into skin.Button, which keeps its values after a
    // refusal.
    TSkinIniFile skin(file);
    ASSERT_TRUE(skin.IsValid());
    EXPECT_EQ(skin.Info().AuthorWWW, "https://skins.example");

    ASSERT_TRUE(skin.LoadButton("PlayerControl.rbPlay"));  // a Windows path in other letter case
    const TButtonProperty& b = skin.Button;
    EXPECT_EQ(b.ControlType, ctRegionedButton);
    EXPECT_EQ(b.Bitmap.size(), QSize(40, 10));
    // SplitMode 7 and Alignment 9 fall outside their ranges and come back as spNone and 0;
    // InteriorArea -1 comes back as iaStretched.
    EXPECT_EQ(b.SplitMode, spNone);
    EXPECT_EQ(b.InteriorArea, iaStretched);
    EXPECT_EQ(b.Alignment, 0);
    EXPECT_EQ(b.XCoord, 5);
    EXPECT_TRUE(b.Visible);
    EXPECT_TRUE(b.Transparent);
    // Font values the section does not give stay -1.
    EXPECT_EQ(b.FontSize, -1);
    EXPECT_EQ(b.FontColor, -1);

    ASSERT_TRUE(skin.LoadButton("PlayerControl.slTime"));  // lower-case type name
    EXPECT_EQ(skin.Button.ControlType, ctSkinLabel);
    // The colour is red + 256 * green + 65536 * blue: 0 128 255 gives 16744448.
    EXPECT_EQ(skin.Button.FontColor, 0 + 256 * 128 + 65536 * 255);
    EXPECT_EQ(skin.Button.Alignment, 2);
    EXPECT_EQ(skin.Button.Layout, 1);
    EXPECT_FALSE(skin.LoadButton("PlayerControl.slState"));  // two blanks: no colour

    EXPECT_FALSE(skin.LoadButton("PlayerControl.rbHidden"));  // invisible: the bitmap is not read
    EXPECT_FALSE(skin.Button.Visible);
    EXPECT_TRUE(skin.Button.Bitmap.isNull());
    ASSERT_TRUE(skin.LoadButton("PlayerControl"));  // a window is always visible
    EXPECT_TRUE(skin.Button.Visible);
    EXPECT_FALSE(skin.LoadButton("PlayerControl.Odd"));  // unknown type
    EXPECT_EQ(skin.Button.ControlType, ctUnknown);
    EXPECT_FALSE(skin.LoadButton("PlayerControl.Missing"));
    // An empty section name is refused.
    EXPECT_FALSE(skin.LoadButton(""));
}

TEST(SkinColour, ReadsThreeNumbersSeparatedBySingleBlanks)
{
    struct Case {
        const char* Text;
        int32_t Colour;
    } cases[] = {{"255 255 255", 0xFFFFFF}, {" 0 128 255 ", 0xFF8000}, {"256 1 2", 0 + 256 + 2 * 65536},
                 {"1 2", -1}, {"1  2 3", -1}, {"a 2 3", -1}, {"1 2 3x", -1}, {"", -1}, {"1 2 3 4", -1}};
    // Three numbers with single blanks between them are accepted, blanks at either end too;
    // anything else gives -1. In 256 1 2 the 256 counts as 0, so the result is 256 + 2 * 65536.
    for (const Case& c : cases)
        EXPECT_EQ(ParseColor(c.Text), c.Colour) << '"' << c.Text << '"';
}

TEST_F(SkinFiles, PathsLeavingTheSkinsFolderAndDamagedBitmapsAreRefused)
{
    // A folder outside Skins holds the file that the escaping paths and the symlink aim at.
    TempFolder outside;
    outside.Write("secret.bmp", Bmp(4, 4));
    std::string bmp = Bmp(8, 8);
    Put("Skins/S/good.bmp", bmp);
    Put("Skins/S/truncated.bmp", bmp.substr(0, bmp.size() / 2));
    std::string huge = Bmp(2, 2);
    for (int i = 0; i < 4; ++i) {  // the header claims 100000 x 100000 pixels
        huge[18 + i] = char((100000 >> (8 * i)) & 0xFF);
        huge[22 + i] = char((100000 >> (8 * i)) & 0xFF);
    }
    Put("Skins/S/huge.bmp", huge);
    // A symlink inside the skin folder that leads outside it.
    fs::create_symlink(outside / "secret.bmp", Skins() + "/S/link.bmp");

    // Backslash paths are taken relative to the skins folder and match without regard to case.
    EXPECT_TRUE(ResolveSkinPath(Skins(), "S\\good.bmp"));
    EXPECT_TRUE(ResolveSkinPath(Skins(), "s\\GOOD.bmp"));
    // .. segments climbing out of Skins are refused even though the target exists.
    EXPECT_FALSE(ResolveSkinPath(Skins(), "S\\..\\..\\" + fs::path(outside.Path).filename().string() + "\\secret.bmp"));
    EXPECT_FALSE(ResolveSkinPath(Skins(), outside / "secret.bmp"));
    // Absolute paths, with or without a drive letter, are refused.
    EXPECT_FALSE(ResolveSkinPath(Skins(), "C:\\Skins\\S\\good.bmp"));
    // The file exists through the link, yet the link is refused.
    EXPECT_FALSE(ResolveSkinPath(Skins(), "S\\link.bmp"));
    EXPECT_FALSE(ResolveSkinPath(Skins(), "S\\none.bmp"));

    std::string qps = SkinInfo("S");
    for (const char* image : {"good", "truncated", "huge", "link", "none"})
        qps += std::string("[PlayerControl.") + image + "]\r\nControlType=RegionedButton\r\nButtonCount=1\r\n"
               "Width=8\r\nHeight=8\r\nButtonImage=S\\" + image + ".bmp\r\n";
    TSkinIniFile skin(AddSkin("S", qps));
    EXPECT_TRUE(skin.LoadButton("PlayerControl.good"));
    // Truncated, oversized, linked and missing bitmaps each make LoadButton return false.
    for (const char* bad : {"truncated", "huge", "link", "none"})
        EXPECT_FALSE(skin.LoadButton(std::string("PlayerControl.") + bad)) << bad;
}

TEST(BaseSkin, EveryBuiltInRowHasAStripOfItsSizeAndFrames)
{
    const char* const names[] = {
        "PlayerControl.rbPlay", "PlayerControl.rbPause", "PlayerControl.rbStop", "PlayerControl.rbLoadFilm",
        "PlayerControl.rbLoadText", "PlayerControl.rbFixAviFile", "PlayerControl.rbSubtitleEditor",
        "PlayerControl.rbFullScreen", "PlayerControl.rbZoomFull", "PlayerControl.rbZoomIn", "PlayerControl.rbZoomOut",
        "PlayerControl.rbZoomOneToOne", "PlayerControl.rbLoadSkin", "PlayerControl.rbHide", "PlayerControl.rbExit",
        "PlayerControl.SliderBackground", "PlayerControl.SliderButton", "PlayerControl.slSoundVolume",
        "PlayerControl.SubtitleLED", "PlayerControl.AC3Status", "PlayerControl"};
    TSkinResources base;
    EXPECT_EQ(base.Info().Version, 200);
    for (const char* name : names) {
        ASSERT_TRUE(base.LoadButton(name)) << name;
        const TButtonProperty& b = base.Button;
        // Frame count times frame size along the split: spVertical lays frames side by side, as in
        // the widget tests.
        QSize expected = b.SplitMode == spVertical ? QSize(b.Width * b.ButtonCount, b.Height)
                                                   : QSize(b.Width, b.Height * b.ButtonCount);
        EXPECT_EQ(b.Bitmap.size(), expected) << name;
        // Transparent controls are cut to a shape; the others must not show the key colour.
        bool keyed = false;
        for (int y = 0; y < b.Bitmap.height(); ++y)
            for (int x = 0; x < b.Bitmap.width(); ++x)
                keyed = keyed || IsKeyColor(b.Bitmap.pixel(x, y));
        // Only non-transparent rows must be free of the key colour; transparent rows may use it
        // for their shape.
        if (!b.Transparent) {
            EXPECT_FALSE(keyed) << name;
        }
    }
    ASSERT_TRUE(base.LoadButton("playercontrol.sltime"));  // names match without regard to case
    EXPECT_EQ(base.Button.FontColor, 0xFFFFFF);
    EXPECT_TRUE(base.Button.FontStyleBold);
    // A name the base skin lacks returns false.
    EXPECT_FALSE(base.LoadButton("PlayerControl.rbNothing"));
}

TEST_F(SkinFiles, OnlyValidSkinsAreListedInFolderOrder)
{
    AddSkin("A", SkinInfo("Same"));
    AddSkin("B", SkinInfo("Newer", 201));
    AddSkin("C", "[SkinInfo]\r\nQorvaFilmPlayerVersion=200\r\n");  // no name
    AddSkin("D", SkinInfo("Same"));
    // Binary junk in place of an ini file is not listed.
    AddSkin("E", std::string("\x00\xff\x01[Skin\x00Info]\xfe", 14) + std::string(5000, '\x07'));
    fs::create_directories(Skins() + "/Empty");
    // The listing does not follow this link back into Skins, so A and D each appear once.
    fs::create_directory_symlink(Skins(), Skins() + "/Loop");  // the skins folder inside itself
    fs::create_directories(Skins() + "/Big");
    {
        std::ofstream big(Skins() + "/Big/Skin.qps", std::ios::binary);
        big << SkinInfo("Big");
        // A valid header followed by 50 MiB of filler; this skin is not listed.
        big << std::string(50u << 20, ';');
    }
    TempFolder user;
    fs::create_directories(user / "Mine");
    user.Write("Mine/Skin.qps", SkinInfo("Mine"));

    // Roots are scanned in the given order; a missing root is passed over.
    TSkinManager manager({Skins(), user.Path, Folder / "absent"});
    std::vector<std::string> names;
    manager.GetSkinList(names);
    // The base skin comes first; B with version 201, C without a name, E and Big are left out, A
    // and D both appear under one name, then the user folder's skin.
    EXPECT_EQ(names, (std::vector<std::string>{"<<Base Skin>>", "Same", "Same", "Mine"}));
    // -2 before any skin is chosen; -1 stands for the base skin.
    EXPECT_EQ(manager.SkinIndex(), -2);
    EXPECT_EQ(manager.SkinName(), "");

    manager.SetSkinName("Same");  // the first of two with the same name
    EXPECT_EQ(manager.SkinIndex(), 0);
    EXPECT_EQ(manager.SkinFileName(), Skins() + "/A/Skin.qps");
    // Choosing a skin copies its author URL into the manager.
    EXPECT_EQ(manager.AuthorURL, "https://skins.example");
    // The base skin's own name, an empty name and an unknown one all fall back to the base skin.
    for (const char* base : {"<<Base Skin>>", "", "Unknown"}) {
        manager.SetSkinName("Mine");
        manager.SetSkinName(base);
        EXPECT_EQ(manager.SkinIndex(), -1) << base;
        EXPECT_EQ(manager.SkinName(), "");
        EXPECT_EQ(manager.SkinFileName(), "");
    }
    manager.SetSkinIndex(5);  // beyond the list: ignored
    EXPECT_EQ(manager.SkinIndex(), -1);
}

TEST_F(SkinFiles, ChangingTheSkinReskinsEveryControlAndHidesThoseTheSkinLeavesOut)
{
    Put("Skins/One/strip.bmp", Bmp(8, 8));
    AddSkin("One", SkinInfo("One") +
        "[PlayerControl.rbPlay]\r\nControlType=RegionedButton\r\nButtonCount=2\r\nSplitMode=1\r\nWidth=8\r\n"
        "Height=4\r\nButtonImage=One\\strip.bmp\r\n");
    TSkinManager manager({Skins()});
    TRecordingControl form("PlayerControl", TSkinnable::skForm), play("PlayerControl.rbPlay"),
        stop("PlayerControl.rbStop"), nameless("");
    // Five registrations leave four controls: play registered twice counts once, while the
    // nameless control is kept.
    for (TSkinnable* control : std::initializer_list<TSkinnable*>{&form, &play, &stop, &nameless, &play})
        manager.RegisterControl(control);
    EXPECT_EQ(manager.ControlCount(), 4);

    manager.SetBaseSkin();  // the base skin knows all three
    EXPECT_EQ(play.Applied, 1);
    EXPECT_EQ(stop.Applied, 1);
    EXPECT_EQ(form.Applied, 1);
    // 26 is the base skin's rbPlay width.
    EXPECT_EQ(play.Last.Width, 26);
    EXPECT_TRUE(form.Shown);

    manager.SetSkinName("One");
    EXPECT_EQ(play.Applied, 2);
    EXPECT_EQ(play.Last.Width, 8);
    EXPECT_TRUE(play.Shown);
    EXPECT_EQ(stop.Applied, 1);  // not in this skin: hidden by it
    EXPECT_FALSE(stop.Shown);
    EXPECT_EQ(form.Applied, 1);  // a window keeps its look
    EXPECT_TRUE(form.Shown);

    manager.SetSkinIndex(0);  // the same skin again: nothing is re-read
    EXPECT_EQ(play.Applied, 2);
    manager.SetSkinName("<<Base Skin>>");
    // Returning to the base skin applies and shows stop again.
    EXPECT_EQ(stop.Applied, 2);
    EXPECT_TRUE(stop.Shown);
}

// A skin whose bitmap is hostile (a FIFO that would block any open, a run-length picture
// claiming 32767 x 32767 pixels) is refused at once: the base skin takes its place and the
// owner hears why.
TEST_F(SkinFiles, HostileBitmapsFallBackToTheBaseSkin)
{
    std::string bomb = Bmp(1, 1);
    // Keeps the 54 header bytes; a 256-entry grey palette and one run are appended below.
    bomb.resize(54);
    bomb[28] = 8;  // 8 bits per pixel, run-length, with a grey palette and one run
    bomb[30] = 1;
    for (int i = 0; i < 4; ++i)
        bomb[18 + i] = bomb[22 + i] = char((32767 >> (8 * i)) & 0xFF);
    for (int i = 0; i < 256; ++i)
        bomb += std::string{char(i), char(i), char(i), 0};
    bomb += std::string("\xff\x01\x00\x01", 4);
    struct TCase {
        const char* Skin;
        std::string Reason;
    };
    const TCase cases[] = {{"Fifo", "is no regular file"}, {"Bomb", "The picture is too large"}};
    Put("Skins/Bomb/panel.bmp", bomb);
    fs::create_directories(Skins() + "/Fifo");
    // A FIFO under the bitmap's name; the reason checked below shows it is refused as no regular
    // file.
    ASSERT_EQ(mkfifo((Skins() + "/Fifo/panel.bmp").c_str(), 0644), 0);
    for (const auto& test : cases)
        AddSkin(test.Skin, SkinInfo(test.Skin) + "[PlayerControl.rbPlay]\r\nControlType=RegionedButton\r\n"
                                                 "ButtonCount=1\r\nWidth=8\r\nHeight=8\r\nButtonImage=" +
                               test.Skin + "\\panel.bmp\r\n");
    TSkinManager manager({Skins()});
    TRecordingControl play("PlayerControl.rbPlay");
    manager.RegisterControl(&play);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Skin);
        std::string refused, reason;
        // The callback receives the refused skin's name and a reason, in which a known phrase is
        // looked for.
        manager.OnSkinRefused = [&](const std::string& name, const std::string& why) {
            refused = name;
            reason = why;
        };
        // Starting from the base skin each time lets play.Last.Width show which skin ended up in
        // effect.
        manager.SetBaseSkin();
        manager.SetSkinName(test.Skin);
        EXPECT_EQ(refused, test.Skin);
        EXPECT_NE(reason.find(test.Reason), std::string::npos) << reason;
        // -1: the base skin stays in effect after the refusal.
        EXPECT_EQ(manager.SkinIndex(), -1);
        EXPECT_EQ(play.Last.Width, 26);  // the base skin's
        EXPECT_TRUE(play.Shown);
    }
}

TEST_F(SkinFiles, AThousandSkinFoldersAreListed)
{
    for (int i = 0; i < 1000; ++i)
        AddSkin("Skin" + std::to_string(i), SkinInfo("Skin " + std::to_string(i)));
    TSkinManager manager({Skins()});
    // All 1000 folders are counted; SkinCount leaves out the base skin that heads GetSkinList.
    EXPECT_EQ(manager.SkinCount(), 1000);
}
