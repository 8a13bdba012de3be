// The controller's side of the Preferences dialog and of the file associations: the dialog
// with its hooks, what OK changes at once, and the registration of the media file types.
#include "Player/QorvaPlayerApp.h"
#include "Player/LectorFlow.h"
#include "Settings/TextIds.h"

#include "Platform/Desktop/FileAssociation.h"
#include "Player/Window/InterVideoAC3Form.h"
#include "Player/Window/PlayerView.h"
#include "Settings/QorvaSettings.h"
#include "Settings/Languages.h"
#include "Settings/Window/SettingsWindow.h"
#include "qlib/Trace.h"

namespace {

// This label is put at index 0 of the voice list; choosing it leaves TTSVoice empty.
const char* const AutomaticVoice = "Automatic (the captions' language)";

} // namespace

void TQorvaPlayer::ShowPreferences()
{
    if (IsDvdMode())
        return;
    // The transparent mode from before the dialog is kept so that ApplyPreferences can compare it
    // with the new mode.
    bool transparentBefore = TransparentMode();
    StoreSubtitleFont(TransparentFontMode());

    TSettingsForm form(FView, Settings->SettingsFileName());
    form.OnFontChange = [this] {
        SubtitleFontDialog();
        StoreSubtitleFont(TransparentFontMode());
    };
    // The first voice is no voice of its own: each caption is read in its language.
    std::vector<std::string> voices = FLector->Voices();
    // The automatic entry goes before the lector's voices, so the voices' indexes start at 1.
    voices.insert(voices.begin(), AutomaticVoice);
    Settings->VoiceList = voices;
    Settings->SelectVoice(Settings->TTSVoice.empty() ? AutomaticVoice : Settings->TTSVoice);
    form.OnTestVoice = [this](const std::string& text) { FLector->TestVoice(text); };
    form.OnSkins = [this] { ShowSkins(); };
    form.OnAssignments = [this] { EditRemoteAssignments(); };
    // The form is captured by reference; it lives until this function ends. The AC3 values are
    // written only when the AC3 dialog reports success.
    form.OnInterVideo = [this, &form] {
        int channels = Settings->AC3AudioChannels(), karaoke = Settings->AC3Karaoke();
        if (EditAC3Settings(channels, karaoke, &form)) {
            Settings->SetAC3AudioChannels(channels);
            Settings->SetAC3Karaoke(karaoke);
        }
    };
    form.OnTextEditor = [this] { OpenSubtitleEditor(); };
    form.OnTextEditorFontScheme = [] {
        TraceLine("[TQorvaPlayer.ShowPreferences] the subtitle editor's font scheme is not available");
    };
    form.SetSettings(Settings.get());
    // The RunPreferencesDialog hook, when set, replaces the modal exec.
    bool accepted = RunPreferencesDialog ? RunPreferencesDialog(form) : form.exec() == QDialog::Accepted;
    if (accepted) {
        const int voice = Settings->VoiceIndex;
        // Index 0 (automatic) or an index outside the list leaves TTSVoice empty.
        Settings->TTSVoice = voice > 0 && voice < int(Settings->VoiceList.size()) ? Settings->VoiceList[size_t(voice)] : "";
        ApplyPreferences(transparentBefore);
    }
}

void TQorvaPlayer::RegisterExtensions(bool reportErrors)
{
    Settings->UpdateExtensionRegistration(Settings->FileExtentionsToRegister, Settings->GetExtensionsToUnregister());
    // A failed association is reported only when reportErrors is set.
    if (reportErrors && !LastAssociationError().empty())
        MessageBox(LastAssociationError(), GetText(Text::Error), mbError);
    // The registered flag is read back from the settings, and the menu is updated to show it.
    ExtensionsRegistered = Settings->IsExtensionRegistered(Settings->FileExtentionsToRegister);
    if (FView)
        FView->UpdateMenuState();
}

void TQorvaPlayer::RenewExtensions()
{
    Settings->RenewExtensionRegistration();
    ExtensionsRegistered = Settings->IsExtensionRegistered(Settings->FileExtentionsToRegister);
    if (FView)
        FView->UpdateMenuState();
}

void TQorvaPlayer::AskAboutFileTypes()
{
    bool yes = MessageBox(GetText(Text::ShouldQorvaPlayerBecomeThe), GetText(Text::Question), mbQuestion);
    // The answer is recorded and saved before any registration, so it is kept even if registering
    // fails.
    Settings->RecordFileTypesAnswer(yes);
    FSavedSettings.clear();  // written even when the answer equals the value before it
    SaveChangedSettings();
    if (yes)
        RegisterExtensions(true);
}
