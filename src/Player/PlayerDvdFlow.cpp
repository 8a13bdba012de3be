// TQorvaPlayer in DVD player mode: which disc plays, the disc's events, and the DVD submenus
// (chapters, angles, titles, disc menus, subtitles, sound) rebuilt as the disc moves on.
#include "Player/QorvaPlayerApp.h"
#include "Settings/TextIds.h"

#include "Platform/Media/DvdDisc.h"
#include "Player/Frame/PlayerFrame.h"
#include "Player/TaggedMenu.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

#include <QAction>
#include <QMenu>

#include <filesystem>
#include <sys/stat.h>

namespace {

// The disc a command line names: the first argument that is a folder, a file or a device,
// other than the start-mode switch and its value.
std::string DiscArgument(const std::vector<std::string>& arguments)
{
    // An index loop, because skipping the switch must also consume its value.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length check of 10 is one prefix character plus "startmode". The prefix character
        // itself is not checked, and the rest is compared case-insensitively, so both "-StartMode"
        // and "/startmode" match; the following argument, the mode, is skipped with it.
        if (argument.size() == 10 && SameText(argument.substr(1), "startmode")) {
            ++i;
            continue;
        }
        // The error_code overload keeps exists from throwing; a path that cannot be checked counts
        // as absent and the loop moves on.
        std::error_code error;
        if (!argument.empty() && std::filesystem::exists(argument, error))
            return argument;
    }
    return {};
}

} // namespace

std::string TQorvaPlayer::DiscPath() const
{
    // Precedence: a disc on the command line, then the configured DVD device, then the first
    // optical drive found.
    if (std::string argument = DiscArgument(CommandLine); !argument.empty())
        return argument;
    if (!Settings->DVDDevice.empty())
        return Settings->DVDDevice;
    return FirstOpticalDrive();
}

void TQorvaPlayer::WireDvd()
{
    using namespace PlayerMenu;
    TDShowPlayerFrame* frame = Frame();
    // Outside DVD mode, or before the frame exists, nothing is wired and the file-mode commands
    // stay as they are.
    if (!frame || !IsDvdMode())
        return;
    frame->SetDVDDevice(DiscPath());
    // Chapter, angle and title counts change with the title, so each title change rebuilds those
    // three submenus.
    frame->OnDVDTitleChange = [this](TDShowPlayerFrame*, int) { RebuildDvdMenus(); };
    // A chapter start refreshes the media info with its range, which also moves the panel's
    // position.
    frame->OnDVDChapterStart = [this](TDShowPlayerFrame*, int) { UpdateMediaInfo(true); };
    // The panel reads the frame's position.
    frame->OnDVDCurrentTime = [this](TDShowPlayerFrame*, int, int, int, int, int) { RefreshPosition(); };
    frame->OnDVDCurrentHMSFTime = [this](TDShowPlayerFrame*, const TDVDHMSFTimeCode&, const TDVDTimeCode&) {
        RefreshPosition();
    };
    // The event's language id and name are passed on, so a language the frame does not list can
    // still be offered.
    frame->OnDVDSubpictureStreamChange = [this](TDShowPlayerFrame*, int, int language, const std::string& name) {
        RebuildDvdSubtitleMenu(language, name);
    };
    // The sound submenu is rebuilt from the frame's stream list; the event's own arguments are not
    // used.
    frame->OnDVDAudioStreamChange = [this](TDShowPlayerFrame*, int, int, const std::string&) { RebuildDvdSoundMenu(); };

    SetCommand(MenuPlay, [this] { PlayDisc(); });
    SetCommand(MenuOpenDvd, [this] { OpenDisc(); });
    SetCommand(MenuPreviousChapter, [this] { Frame()->PreviousChapter(); });
    SetCommand(MenuNextChapter, [this] { Frame()->NextChapter(); });
    // The item's data is 1 while it reads "Turn on" and 0 while it reads "Turn off" (set in
    // UpdateDvdMenuState), so nonzero means the subpicture should be shown.
    SetCommand(MenuDVDSubtitleTurnOnOff, [this] {
        QAction* item = FView->MenuItem(MenuDVDSubtitleTurnOnOff);
        Frame()->SetSubpictureShown(item && item->data().toInt() != 0);
        UpdateSubtitleLed();
    });
    SetCommand(MenuDVDSubtitleDefault, [this] {
        Frame()->SetDVDSubtitleId(Frame()->DefaultSubpictureLanguage());
        UpdateSubtitleLed();
    });
    // The six disc menus by the numbers the disc uses.
    const std::pair<int, int> menus[] = {{MenuDVDMenuTitleMenu, 2},    {MenuDVDMenuRootMenu, 3},
                                         {MenuDVDMenuSubpictureMenu, 4}, {MenuDVDMenuAudioMenu, 5},
                                         {MenuDVDMenuAngleMenu, 6},    {MenuDVDMenuChapterMenu, 7}};
    // Each disc-menu item stores the disc's menu number as its data, and its command sends that
    // same number to the frame; for example the root menu item sends 3.
    for (auto [id, menu] : menus) {
        if (QAction* item = FView->MenuItem(id))
            item->setData(menu);
        SetCommand(id, [this, menu] { Frame()->SetDVDMenuId(menu); });
    }
    // The view asks for this when its menus are about to be refreshed.
    FView->Hooks.UpdateDvdMenuState = [this] { UpdateDvdMenuState(); };
}

void TQorvaPlayer::StartDisc()
{
    // A disc named on the command line plays at once; otherwise Play starts the drive's disc.
    if (!DiscArgument(CommandLine).empty())
        PlayDisc();
}

void TQorvaPlayer::PlayDisc()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // A disc already loaded is only resumed; the volume and the title are left as they are.
    if (frame->IsLoaded()) {
        frame->Play();
        UpdateControls();
        return;
    }
    // The panel's volume is applied before the first Play loads the disc.
    frame->SetAudioVolume(GetVolume());
    bool played = frame->Play();
    // This counts as a failure only when Play reported false and nothing got loaded. In that case
    // the frame's own error text is used, or a general one when the frame gives none; the frame is
    // closed, the title cleared and the user told.
    if (!played && !frame->IsLoaded()) {
        std::string reason = frame->DVDError().empty() ? "The disc cannot be played." : frame->DVDError();
        TraceLine("[TQorvaPlayer.PlayDisc] " + reason);
        frame->Close();
        UpdateControls();
        UpdateTitle({});
        MessageBox(reason, GetText(Text::Error), mbError);
        return;
    }
    UpdateMediaInfo(true);
    UpdateControls();
    UpdateTitle(frame->DVDDevice());
}

void TQorvaPlayer::OpenDisc()
{
    TDShowPlayerFrame* frame = Frame();
    if (!frame)
        return;
    // The dialog starts in the folder part of the current device path, or in the dialog's default
    // when no device is set.
    std::string folder = frame->DVDDevice().empty() ? std::string() : ExtractFilePath(frame->DVDDevice());
    auto chosen = OpenFilesDialog(folder,
                                  FormatText("%s (*.iso, VIDEO_TS.IFO)|*.iso;*.ISO;VIDEO_TS.IFO;video_ts.ifo|%s (*.*)|*.*",
                                             GetText(Text::DVD).c_str(), GetText(Text::AllFiles).c_str()),
                                  false);
    if (chosen.empty())
        return;
    std::string disc = chosen.front();
    // The disc's information file stands for its folder.
    if (UpperCase(ExtractFileName(disc)) == "VIDEO_TS.IFO")
        disc = std::filesystem::path(disc).parent_path().string();
    // The old disc is closed first so that PlayDisc finds an unloaded frame and takes the loading
    // path with the new device.
    frame->Close();
    frame->SetDVDDevice(disc);
    PlayDisc();
}

void TQorvaPlayer::RebuildDvdMenus()
{
    using namespace PlayerMenu;
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !FView)
        return;
    UpdateMediaInfo(true);
    if (QMenu* chapters = Submenu(FView, MenuDVDChapter)) {
        chapters->clear();
        // Chapters are numbered from 1, and each item's tag is the chapter number itself; a title
        // with 12 chapters gives "Chapter 01" to "Chapter 12".
        for (int n = 1; n <= frame->DVDNumberOfChapters(); ++n)
            AddTagged(chapters, GetText(Text::Chapter) + FormatText(" %.2d", n), n,
                      [this](int tag) { Frame()->SetDVDChapterId(tag); });
    }
    if (QMenu* angles = Submenu(FView, MenuDVDAngle)) {
        angles->clear();
        // Angle tags are zero-based and the command adds one, so the item "Angle 01" carries tag 0
        // and selects angle 1.
        for (int k = 0; k < frame->AngleCount(); ++k)
            AddTagged(angles, GetText(Text::Angle) + FormatText(" %.2d", k + 1), k,
                      [this](int tag) { Frame()->SelectAngle(tag + 1); });
    }
    if (QMenu* titles = Submenu(FView, MenuDVDTitle)) {
        titles->clear();
        for (int n = 1; n <= frame->DVDNumberOfTitles(); ++n)
            AddTagged(titles, GetText(Text::Title) + FormatText(" %.2d", n), n, [this](int tag) { Frame()->SetDVDTitleId(tag); });
    }
}

void TQorvaPlayer::RebuildDvdSubtitleMenu(int languageId, const std::string& name)
{
    using namespace PlayerMenu;
    TDShowPlayerFrame* frame = Frame();
    QMenu* menu = Submenu(FView, MenuDVDSubtitle);
    if (!frame || !menu)
        return;
    // The first three (turn on/off, default, separator) stay.
    auto actions = menu->actions();
    // Only the items from index 3 on are language entries. They are removed and deleted, because
    // the menu would otherwise still own them.
    for (int i = 3; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    bool reported = false;
    auto choose = [this](int tag) {
        Frame()->SetDVDSubtitleId(tag);
        UpdateSubtitleLed();
    };
    // The event's language is added at the end with the event's name only when the frame's list
    // lacks it and its id is not negative.
    for (int language : frame->SubpictureLanguages()) {
        AddTagged(menu, DvdLanguageName(language), language, choose);
        reported = reported || language == languageId;
    }
    if (!reported && languageId >= 0)
        AddTagged(menu, name, languageId, choose);
    UpdateSubtitleLed();
}

void TQorvaPlayer::RebuildDvdSoundMenu()
{
    TDShowPlayerFrame* frame = Frame();
    QMenu* menu = Submenu(FView, PlayerMenu::MenuDVDSound);
    if (!frame || !menu)
        return;
    menu->clear();
    for (int i = 0; i < frame->AudioStreamCount(); ++i)
        AddTagged(menu, DvdLanguageName(frame->AudioStreamLanguage(i)), i,
                  [this](int tag) { Frame()->SelectAudioStream(tag); });
}

void TQorvaPlayer::UpdateDvdMenuState()
{
    using namespace PlayerMenu;
    TDShowPlayerFrame* frame = Frame();
    if (!frame || !FView)
        return;
    // When the disc forbids chapter play, every DVD submenu is greyed and every disc-menu item is
    // hidden.
    const bool allowed = frame->ChapterPlayAllowed();
    // A submenu entry is enabled only if it is allowed, has a submenu, and that submenu holds at
    // least one action. The result is returned so the matching disc-menu item can follow it.
    auto enable = [&](int id, bool extra) {
        QAction* item = FView->MenuItem(id);
        QMenu* menu = item ? item->menu() : nullptr;
        bool on = allowed && extra && menu && !menu->actions().isEmpty();
        if (item)
            item->setEnabled(on);
        return on;
    };
    auto visible = [&](int id, bool on) {
        if (QAction* item = FView->MenuItem(id))
            item->setVisible(on);
    };
    auto check = [](QMenu* menu, int value) {
        for (QAction* item : TaggedItems(menu))
            item->setChecked(item->data().toInt() == value);
    };
    // Counts only the tagged entries, so fixed items are left out of the count.
    auto count = [&](int id) { return int(TaggedItems(Submenu(FView, id)).size()); };

    // The root menu item shows only when the DVD menu is usable, and the title menu item only when
    // the title submenu has entries.
    visible(MenuDVDMenuRootMenu, enable(MenuDVDMenu, true));
    visible(MenuDVDMenuTitleMenu, enable(MenuDVDTitle, true));
    check(Submenu(FView, MenuDVDTitle), frame->DVDTitleId());
    enable(MenuDVDChapter, true);
    check(Submenu(FView, MenuDVDChapter), frame->DVDChapterId());
    // A chapter menu is offered only when there is more than one chapter to pick from.
    visible(MenuDVDMenuChapterMenu, allowed && count(MenuDVDChapter) > 1);

    enable(MenuDVDSubtitle, true);
    if (QAction* turn = FView->MenuItem(MenuDVDSubtitleTurnOnOff)) {
        bool shown = frame->SubpictureShown();
        // The item offers the opposite of the current state, and its data tells its command which
        // way to switch.
        turn->setText(QString::fromStdString(GetText(shown ? Text::TurnOff : Text::TurnOn)));
        turn->setData(shown ? 0 : 1);
    }
    check(Submenu(FView, MenuDVDSubtitle), frame->DVDSubtitleId());
    // More than 4 actions means the three fixed items plus at least two languages.
    visible(MenuDVDMenuSubpictureMenu, allowed && Submenu(FView, MenuDVDSubtitle) &&
                                           Submenu(FView, MenuDVDSubtitle)->actions().size() > 4);
    enable(MenuDVDSound, true);
    check(Submenu(FView, MenuDVDSound), frame->CurrentAudioStream());
    // The audio and angle disc menus likewise show only when there are at least two streams or
    // angles.
    visible(MenuDVDMenuAudioMenu, allowed && count(MenuDVDSound) > 1);
    enable(MenuDVDAngle, true);
    check(Submenu(FView, MenuDVDAngle), frame->CurrentAngle());
    visible(MenuDVDMenuAngleMenu, allowed && count(MenuDVDAngle) > 1);
}
