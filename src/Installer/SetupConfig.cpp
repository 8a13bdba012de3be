/*
 * Turns a setup project's XML text into the settings the wizard and the install engine read:
 * variables, features, install types, launch conditions and the StdUI wizard parameters, with each
 * package operation parsed only to check its words. LoadFromString clears the previous state,
 * requires the project element with its features and variables sections, reads the optional
 * sections, then picks the language and the default install type. A test expansion of three
 * variables makes a self-referring one fail the load rather than a later step. The rest serves the
 * other code: the word tables for actions, modes, flags and registry types, %name% expansion with
 * loop detection, the Polish and English texts by number, wildcard matching, path joining, and a
 * reader that fetches files out of a package.
 */
#include "Installer/SetupConfig.h"

#include "Installer/Package.h"
#include "qlib/TextTools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <strings.h>

namespace {

// Only the first "%s" is replaced, so each message passed in carries exactly one slot for the
// offending word.
std::string Format(const char* pattern, const std::string& word)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, word);
    return text;
}

// A linear scan with an exact, case-sensitive comparison: callers that accept any case lowercase
// the word first. No match throws ESetupError with the word in the message, and LoadFromString
// turns that into a failed load.
template <class T>
T Lookup(const std::vector<std::pair<const char*, T>>& table, const std::string& word, const char* message)
{
    for (const auto& [name, value] : table)
        if (word == name)
            return value;
    throw ESetupError(Format(message, word));
}

// Expand writes these variables as "True" or "False" rather than their stored text, and does not
// expand inside them: Uninstall = "1" comes out as "True", and so does " TRUE ".
const char* const BooleanVariables[] = {"AutoSelectLanguage", "Uninstall",      "AdminRights",
                                        "Reboot",             "RemoveOldReferences", "OldStylePresetupWindow",
                                        "DontPackFiles"};

// The only names a project's var tags can set, because ReadVariables skips any name not already
// present. The constructor copies the whole map, and LoadFromString writes these values back
// before every load.
const std::map<std::string, std::string>& DefaultVariables()
{
    static const std::map<std::string, std::string> defaults = {
        {"AppID", ""}, {"AppOwner", ""}, {"AppName", "Application xyz"}, {"AppVersion", ""},
        {"AppFolder", "%ProgramsMenu%\\%ProgramGroup%"}, {"InstallPath", "%ProgramFiles%\\NewApp"},
        {"CompanyName", ""}, {"AppHomeURL", ""}, {"AppIcon", ""}, {"AppSupportContact", ""},
        {"AppSupportURL", ""}, {"AppSupportPhone", ""}, {"AppReadme", ""}, {"AppLicence", ""},
        {"AppUpdateURL", ""}, {"AppComments", ""}, {"ProgramGroup", "Application Group"}, {"OutputPath", ""},
        {"CompressionLevel", "0"}, {"Languages", "ENG"}, {"AutoSelectLanguage", "1"}, {"Uninstall", "1"},
        {"LogFile", "LogFile.txt"}, {"SupportedOS", "9X,NT"}, {"MinOSVersion", ""}, {"AdminRights", "0"},
        {"Reboot", "0"}, {"RemoveOldReferences", "1"}, {"SplashBitmap", ""}, {"SplashDelay", "1000"},
        {"SplashTransColor", "49408"}, {"SplashOpacity", "-1"}, {"UninstallTitleFont", "Sans"},
        {"OldStylePresetupWindow", "1"}, {"SilentMode", "0"}, {"DontPackFiles", "0"},
    };
    return defaults;
}

// Trimmed and case-insensitive, so "1", "true" and " True " count as true; "yes", "2" and an empty
// value count as false.
bool IsTrue(const std::string& value)
{
    std::string lower = LowerCase(Trim(value));
    return lower == "1" || lower == "true";
}

// The wizard's texts, Polish first, English second.
const std::map<int, std::pair<const char*, const char*>>& Texts()
{
    // Each number maps to its Polish text first and its English text second, and Text picks one by
    // Language. After lookup "%AppName%"-style names are expanded, each "|" becomes a '\r' (so
    // "||" gives an empty line), and "%s" slots are filled only by the three-argument Text.
    static const std::map<int, std::pair<const char*, const char*>> texts = {
        {1, {"Program %AppName% nie został jeszcze zainstalowany.|Czy chcesz przerwać jego instalację?",
             "The %AppName% is not completely installed on your computer.|Do you want to abort setup?"}},
        {3, {"Usuwanie niepotrzebnych plików...",
             "Removing unneeded files..."}},
        {4, {"Aktualizacja rejestru...",
             "Updating registry..."}},
        {5, {"Aktualizacja plików konfiguracyjnych...",
             "Updating configuration files..."}},
        {6, {"Tworzenie skrótów...",
             "Creating shortcuts..."}},
        {7, {"Instalacja serwerów COM...",
             "Registering COM servers..."}},
        {8, {"Instalacja czcionek...",
             "Registering fonts..."}},
        {9, {"Instalacja programu %AppName%",
             "Installation of %AppName%"}},
        {10, {"Instalator - %AppName%",
              "Installer - %AppName%"}},
        {90, {"Porzuć",
              "Cancel"}},
        {91, {"< Wstecz",
              "< Back"}},
        {92, {"Dalej >",
              "Next >"}},
        {93, {"OK",
              "OK"}},
        {94, {"Deinstalacja",
              "Uninstall"}},
        {95, {"Czy na pewno chcesz odinstalować %s oraz wszystkie jego składniki?",
              "Are you sure you want to completely remove %s and all of its components?"}},
        {96, {"Błąd",
              "Error"}},
        {97, {"Błąd krytyczny",
              "Critical error"}},
        {98, {"Wyjątek",
              "Exception"}},
        {101, {"Wybierz katalog docelowy",
               "Destination Folder"}},
        {102, {"Wciśnij \"Dalej\" aby zainstalować aplikację do tego folderu lub wciśnij \"Szukaj\" aby zainstalować do innego folderu.",
               "Click Next to install the application to this folder, or click Browse to install to a different location."}},
        {103, {"?",
               "?"}},
        {105, {"Katalog docelowy",
               " Installation folder "}},
        {106, {"Szukaj...",
               "Browse..."}},
        {107, {"?",
               "?"}},
        {108, {"Wybierz katalog, w którym chcesz zainstalować program %AppName%. Aby wskazać inny katalog instalacji, wciśnij przycisk \"Szukaj\".",
               "Select the destination folder where you want to install %AppName%. To install to a different location, click Browse, and select another folder."}},
        {109, {"?",
               "?"}},
        {120, {"Wybierz katalog",
               "Select folder"}},
        {121, {"Wybierz katalog instalacji:",
               "Select installation folder:"}},
        {122, {"Utwórz...",
               "Create..."}},
        {123, {"OK",
               "OK"}},
        {124, {"Porzuć",
               "Cancel"}},
        {125, {"Utwórz katalog",
               "Create folder"}},
        {126, {"Nazwa",
               "Name"}},
        {127, {"Wybrałeś istniejący katalog. Być może jest już w nim zainstalowany inny program.|Czy na pewno chcesz zainstalować program %AppName% w tym katalogu?",
               "You've specified a folder which already exists. Perhaps some application was previously installed there.||Are you sure that you want to install %AppName% to this folder?"}},
        {128, {"Nie można utworzyć katalogu!",
               "Cannot create folder!"}},
        {129, {"Wskaż folder instalacyjny",
               "Select Destination Directory"}},
        {201, {"Wybierz język",
               "Language Selection"}},
        {202, {"Wybierz język w którym chciałbyś aby instalator wyświetlał komunikaty.",
               "Select a language you would like the wizard to proceed with."}},
        {205, {"Wybierz język, w jakim ma przebiegać instalacja:",
               "Choose installation language:"}},
        {301, {"Witamy!",
               "Welcome to the Installation Wizard"}},
        {302, {"Instalator poprowadzi Ciebie przez wszystkie kroki instalacji programu %AppName%.",
               "This wizard will guide you through the entire %AppName% installation."}},
        {305, {"Instalator zainstaluje na tym komputerze program %AppName%.||"
               "Przed kontynuacją zalecamy zamknięcie wszystkich innych uruchomionych programów. "
               "Wciśnij \"Porzuć\", aby zakończyć pracę instalatora, lub \"Dalej\", aby kontynuować.||"
               "Uwaga: ten program jest chroniony prawem autorskim. Nieuprawnione używanie lub "
               "rozpowszechnianie programu lub jego części jest zabronione.",
               "This wizard will install %AppName% on your computer.||"
               "It is recommended that you close all other applications before continuing. "
               "Click Cancel to quit Setup, or Next to continue.||"
               "Warning: this program is protected by copyright law. Unauthorised use or "
               "distribution of this program, or any part of it, is prohibited."}},
        {401, {"Umowa Licencyjna",
               "License Agreement"}},
        {402, {"Przeczytaj uważnie poniższą umowę licencyjną.",
               "Please read the following license agreement carefully."}},
        {405, {"Tak",
               "Yes"}},
        {406, {"Nie",
               "No"}},
        {407, {"Jeżeli zapoznałeś się z licencją, zgadzasz się z nią i zobowiązujesz się jej przestrzegać, wybierz \"TAK\" i wciśnij DALEJ. ",
               "Please closely read the following license agreement. Do you accept all the terms of the following license agreement?"}},
        {409, {"Tak, zgadzam się z warunkami niniejszej licencji",
               "Yes, I agree with all the terms of this license agreement"}},
        {501, {"Informacje",
               "Readme Information"}},
        {502, {"Przeczytaj uważnie następującą informację o programie %AppName%.",
               "Please read the following information about the %AppName% carefully."}},
        {505, {"Ważne informacje o programie %AppName%.",
               "Important information about %AppName%."}},
        {601, {"Rodzaj instalacji",
               "Setup Type"}},
        {602, {"Wybierz typ instalacji aplikacji.",
               "Select the setup type of the application."}},
        {607, {"Opis",
               "Description"}},
        {701, {"Wybierz składniki do zainstalowania",
               "Select Components"}},
        {702, {"Wybierz komponenty, które instalator ma zainstalować.",
               "Choose the components Installation Wizard will install."}},
        {707, {"Opis",
               "Description"}},
        {801, {"Grupa programów",
               "Program Group"}},
        {802, {"Wybierz grupę gdzie instalator utworzy skróty do aplikacji.",
               "Select the program group where the Installation Wizard will install application shortcuts."}},
        {805, {"Wybierz grupę, w której ma być utworzony skrót do programu:",
               "Select program group:"}},
        {806, {"Nazwa grupy musi zostać wpisana!",
               "Entered program group is empty!"}},
        {1001, {"Rozpoczęcie instalacji",
                "Ready to Install the Program"}},
        {1002, {"Instalator jest gotowy do zainstalowania programu %AppName%.",
                "The Installation Wizard is ready to install the %AppName%."}},
        {1005, {"Można już rozpocząć instalację programu %AppName%.||Wciśnij przycisk \"Dalej\" aby rozpocząć kopiowanie plików. Wciśnij \"Wstecz\", jeśli chcesz ponownie zmienić ustawienia instalacji.",
                "You are now ready to install %AppName%.||||Press the Next button to begin the installation or the Back button to re-enter the installation information."}},
        {1101, {"Instalacja...",
                "Setup Status"}},
        {1102, {"",
                ""}},
        {1105, {"Proszę czekać. Trwa instalacja programu %AppName%.||Jeśli chcesz przerwać instalację, wciśnij przycisk \"Porzuć\". Pamiętaj, że program może wówczas nie działać poprawnie!",
                "Please wait. %AppName% installation is in progress.||If you want to interrupt installation process, press the Cancel button. But in this case correct working of the program is not guaranteed."}},
        {1108, {"Wszystkie pliki",
                "All files"}},
        {1120, {"Pomijam %s",
                "Skipping %s"}},
        {1121, {"Kopiuję %s",
                "Copying  %s"}},
        {1122, {"Usuwam %s",
                "Removing %s"}},
        {1123, {"Nadpisać plik %s",
                "Override file %s?"}},
        {1124, {"Wykryto, że kopiowany plik \"%s\" już istnieje w folderze docelowym. ||Czy nadpisać plik \"%s\"?",
                "Installer Wizard has detected that file \"%s\" already exists in destination folder. ||Do you want to override file \"%s\"?"}},
        {1125, {"&Tak",
                "&Yes"}},
        {1126, {"&Nie",
                "&No"}},
        {1127, {"&Zastosuj dla wszystkich plików",
                "&Apply for all files"}},
        {1201, {"Czy ponownie uruchomić komputer?",
                "Computer Restart"}},
        {1202, {"Instalator musi ponownie uruchomić komputer, aby skonfigurować zainstalowaną aplikację.",
                "Installation procedure needs to restart your system to configure the installed application."}},
        {1205, {"Niektóre elementy programu wymagają ponownego uruchomienia komputera do poprawnego zakończenia instalacji.",
                "Some components were not installed completely. For finishing installation it is necessary to reboot your computer."}},
        {1206, {"Tak, uruchom ponownie mój komputer",
                "Yes, reboot my computer now"}},
        {1207, {"Nie, sam to zrobię w późniejszym momencie",
                "No, I'll reboot my computer later"}},
        {1301, {"Instalacja zakończona",
                "Installation Complete"}},
        {1302, {"Instalator pomyślnie zainstalował aplikację %AppName%.",
                "The Installation Wizard has successfully installed %AppName%."}},
        {1306, {"Program %AppName% został zainstalowany.||Wciśnij OK aby zakończyć pracę instalatora.",
                "%AppName% has been successfully installed.||||Press the OK button to exit Setup program."}},
        {1307, {"Uruchom aplikację",
                "Launch installed application"}},
        {1401, {"Instalacja została przerwana",
                "Installation Aborted"}},
        {1402, {"",
                ""}},
        {1406, {"Program %AppName% nie został zainstalowany do końca. ||Wszystkie operacje związane z instalowaniem aplikacji zostały cofnięte.",
                "Installation aborted. All installed components were removed via the rollback feature."}},
        {1552, {"Nie znaleziono pliku: %s",
                "Looking for a file: %s"}},
        {1553, {"OK",
                "OK"}},
        {1554, {"Porzuć",
                "Cancel"}},
        {1555, {"Nie znaleziono pliku \"%s\". Wskaż lokalizację tego pliku. Jeżeli program jest instalowany z kilku dyskietek, włóż dyskietkę zawierającą ten plik.",
                "File \"%s\" was not found. Please specify it's location. If you are installing the application from disks - insert the disk which contains this file."}},
        {1557, {"Katalog z plikiem",
                " Folder with file "}},
        {1558, {"Szukaj...",
                "Browse..."}},
        {1559, {"Znajdź plik",
                "File find"}},
        {1560, {"Wskaż katalog, w którym znajduje się plik:",
                "Select a folder with needed file:"}},
        {1650, {"Konflikt wersji plików",
                "File version conflict"}},
        {1651, {"Kopiowany plik jest starszy niż istniejący w komputerze. Zaleca się zachowanie istniejącego pliku!||Czy zachować istniejący plik?",
                "The version of the file being copied is older, than the existing one on your computer. It is recommended to keep the existing file.||Keep the existing file?"}},
        {1652, {"Nazwa pliku:",
                "File name:"}},
        {1653, {"Położenie:",
                "Located in:"}},
        {1654, {"Tak",
                "Yes"}},
        {1655, {"Wszystkie",
                "Yes to all"}},
        {1656, {"Nie",
                "No"}},
        {1657, {"Żaden",
                "No to all"}},
        // Beyond the designed table: the offer to undo an interrupted run and the estimate label.
        {1701, {"Przerwana instalacja", "Interrupted Installation"}},
        {1702, {"Poprzednia instalacja programu %AppName% nie została dokończona.",
                "An earlier installation of %AppName% did not finish."}},
        {1705, {"Instalacja programu %AppName% do katalogu \"%InstallPath%\" została przerwana, zanim się "
                "zakończyła.||Wciśnij \"Dalej\", aby cofnąć wszystkie jej zmiany i przywrócić stan sprzed niej.",
                "An installation of %AppName% into \"%InstallPath%\" was cut short before it finished.||"
                "Press Next to undo all of its changes and return to the state before it."}},
        {1711, {"Przewidywany czas zakończenia:", "Expected to finish:"}},
        {1720, {"brak miejsca na dysku", "No space left on device"}},
        {1721, {"system plików tylko do odczytu", "Read-only file system"}},
        {1722, {"brak uprawnień", "Permission denied"}},
        {1723, {"w miejscu potrzebnego folderu znajduje się plik", "a file stands where a folder is needed"}},
        {1724, {"Instalator jest uszkodzony (element %s nie przechodzi kontroli); pobierz go ponownie",
                "The installer is damaged (entry %s fails its check); download it again"}},
        {1725, {"Pozostawiono %s: plik zmienił się po instalacji", "Kept %s: it changed after the installation"}},
        {1726, {"Pozostawiono folder %s: zawiera inne pliki", "Kept the folder %s: it holds other files"}},
        {1727, {"Pozostawiono klucz rejestru %s: zawiera inne wartości",
                "Kept the registry key %s: it holds other values"}},
        {1728, {"Pozostawiono wpis %s w pliku %s: zmienił się po instalacji",
                "Kept the entry %s in %s: it changed after the installation"}},
        {1729, {"Nie można usunąć %s: %s", "Cannot remove %s: %s"}},
        {1730, {"Program %s został odinstalowany.", "%s has been removed."}},
        {1731, {"Pozostawiono istniejący plik %s", "Kept the existing file %s"}},
        {1732, {"Katalog domowy zawiera Twoje pliki; zainstaluj program %AppName% w osobnym katalogu, na przykład \"%s\".",
                "The home folder holds your own files; install %AppName% into a folder of its own, for example \"%s\"."}},
        {1733, {"Katalog \"%s\" zawiera już inne pliki. Zostaną one zachowane, a deinstalacja usunie tylko pliki programu.||Czy na pewno chcesz zainstalować program %AppName% w tym katalogu?",
                "The folder \"%s\" already holds other files. They are kept, and the uninstaller removes only the program's own files.||Are you sure that you want to install %AppName% to this folder?"}},
        {1734, {"Instalacja została przerwana. Niczego nie zainstalowano ani nie zmieniono.",
                "Setup was cancelled. Nothing was installed or changed."}},
        {1735, {" Kreator instalacji Qorva ", " Qorva Installer Wizard "}},
        {1736, {"Program uruchamiany przy deinstalacji zakończył się błędem.",
                "A program the uninstallation runs has failed."}},
        {1712, {"godz.", "at"}},
        {1706, {"Nie udało się cofnąć wszystkich zmian przerwanej instalacji.",
                "Not every change of the interrupted installation could be undone."}},
    };
    return texts;
}

} // namespace

// The word is lowercased first, so "Add" and "ADD" are accepted; anything but add or remove
// throws.
TInstallAction ParseAction(const std::string& word)
{
    return Lookup<TInstallAction>({{"add", iaAdd}, {"remove", iaRemove}}, LowerCase(word), "Action %s not available!");
}

// The reverse of ParseAction; an action number it does not know throws instead of falling back to
// a default.
std::string ActionWord(int action)
{
    if (action == iaAdd)
        return "add";
    if (action == iaRemove)
        return "remove";
    throw ESetupError("Action " + std::to_string(action) + " not available!");
}

// The empty word maps to smNormal, so an empty showcmd attribute passes the check as the normal
// mode.
TShowMode ParseShowMode(const std::string& word)
{
    return Lookup<TShowMode>({{"normal", smNormal}, {"", smNormal}, {"min", smMinimized}, {"max", smMaximized},
                              {"hide", smHidden}},
                             LowerCase(word), "AppScreenMode %s not available!");
}

// An empty whenstart is taken as after_install, the same as writing it out.
TStartMode ParseStartMode(const std::string& word)
{
    return Lookup<TStartMode>({{"before_install", stBeforeInstall}, {"after_install", stAfterInstall},
                               {"", stAfterInstall}, {"before_uninstall", stBeforeUninstall},
                               {"after_uninstall", stAfterUninstall}, {"before_dialogs", stBeforeDialogs}},
                              LowerCase(word), "AppStartMode %s not available!");
}

// Unlike the other parsers the word is not lowercased, so "STR" throws; ReadPackages passes "str"
// when the type attribute is empty.
TSetupRegType ParseRegType(const std::string& word)
{
    return Lookup<TSetupRegType>({{"str", srtStr}, {"mstr", srtMultiStr}, {"int", srtInt}, {"bin", srtBin}}, word,
                                 "RegType %s not available!");
}

// A type value from 0 to 3 picks the word at that position in the list; any other value yields
// "str" rather than throwing, unlike ActionWord.
std::string RegTypeWord(int type)
{
    static const char* const words[] = {"str", "mstr", "int", "bin"};
    return type >= 0 && type < 4 ? words[type] : "str";
}

// Splits the attribute at commas, trims each piece and ORs the matching bit into the result; flag
// words are case-sensitive. Empty pieces are skipped, so "" gives 0 and "dont_log,,shared" sets
// two bits.
uint16_t ParseFlags(const std::string& words)
{
    static const std::vector<std::pair<const char*, uint16_t>> table = {
        {"dont_log", ifDontLog}, {"dont_overwrite", ifDontOverwrite}, {"no_version", ifNoVersion},
        {"reg_server", ifRegServer}, {"reg_font", ifRegFont}, {"dont_ask", ifDontAsk},
        {"external", ifExternal}, {"shared", ifShared}, {"dont_wait", ifDontWait},
        {"check_exitcode", ifCheckExitCode}};
    uint16_t flags = 0;
    size_t start = 0;
    // The <= makes the piece after the last comma count too: for "a,b" the pieces are "a" and "b",
    // then comma equals the size, start becomes size + 1 and the loop stops.
    while (start <= words.size()) {
        size_t comma = std::min(words.find(',', start), words.size());
        std::string word = Trim(words.substr(start, comma - start));
        if (!word.empty())
            flags |= Lookup<uint16_t>(table, word, "Flag %s not available!");
        start = comma + 1;
    }
    return flags;
}

namespace {

// The simple matcher of one name part: "*" lets the next character occur anywhere further on.
bool MatchPart(const std::string& pattern, const std::string& text)
{
    // An empty pattern part matches only an empty text part, e.g. a pattern with no extension
    // against a name with none.
    if (pattern.empty())
        return text.empty();
    // A lone star accepts any text, empty included, without scanning.
    if (pattern == "*")
        return true;
    // at is how far into the text the pattern has consumed; anywhere records a star waiting for
    // the next literal character.
    size_t at = 0;
    bool anywhere = false;
    // A '?' consumes exactly one character; a literal after a star jumps to its first occurrence
    // from at onward; any other literal must sit exactly at at. Trace "r?a*e" against "readme":
    // 'r' at 0, '?' takes 'e', 'a' at 2, then 'e' is found at 5, so the match succeeds.
    for (char c : pattern) {
        if (c == '*') {
            anywhere = true;
        } else if (c == '?') {
            if (at >= text.size())
                return false;
            ++at;
        } else if (anywhere) {
            size_t found = text.find(c, at);
            if (found == std::string::npos)
                return false;
            at = found + 1;
            anywhere = false;
        } else {
            if (at >= text.size() || text[at] != c)
                return false;
            ++at;
        }
    }
    return true;
}

// The folder keeps its trailing separator and the extension keeps its dot, split at the last dot:
// "bin\a.tar.gz" gives "bin\", "a.tar" and ".gz". A name without a dot has an empty extension, and
// ".profile" has an empty name and the extension ".profile".
void SplitName(const std::string& path, std::string& folder, std::string& name, std::string& extension)
{
    size_t slash = path.find_last_of("\\/");
    folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    extension = dot == std::string::npos ? "" : file.substr(dot);
}

} // namespace

// Folders must be equal ignoring case, trailing separator included, so "bin\*.dll" never matches
// "bin\sub\x.dll"; the name and extension are then matched by MatchPart, which compares characters
// exactly. Trace "bin\*.dll" against "BIN\core.dll": the folders agree ignoring case, "*" accepts
// "core", ".dll" matches ".dll".
bool MatchWildcard(const std::string& pattern, const std::string& name)
{
    std::string patternFolder, patternName, patternExt, folder, base, ext;
    SplitName(pattern, patternFolder, patternName, patternExt);
    SplitName(name, folder, base, ext);
    if (strcasecmp(patternFolder.c_str(), folder.c_str()) != 0)
        return false;
    // A pattern or a name with no file part, such as one ending in a separator, never matches.
    if ((patternName + patternExt).empty() || (base + ext).empty())
        return false;
    // "*.*" accepts any non-empty name, one without a dot included.
    if (patternName + patternExt == "*.*")
        return true;
    // When neither side has an extension the result is false, so names without a dot match only
    // through "*.*".
    if (patternExt.empty() && ext.empty())
        return false;
    return MatchPart(patternName, base) && MatchPart(patternExt, ext);
}

// A part starting with '/' is already absolute and comes back unchanged. Otherwise one backslash
// joins the two unless the base already ends in a separator, and one leading backslash of the part
// is dropped: "C:\App" with "\bin\x" gives "C:\App\bin\x". An empty base returns the part without
// its leading backslash.
std::string JoinPath(const std::string& base, const std::string& part)
{
    if (!part.empty() && part[0] == '/')
        return part;
    std::string joined = base;
    if (!joined.empty() && joined.back() != '/' && joined.back() != '\\')
        joined += '\\';
    size_t skip = !part.empty() && part[0] == '\\' ? 1 : 0;
    return joined + part.substr(skip);
}

// A null parent gives an empty list, which lets callers nest lookups such as
// ChildrenNamed(ChildNamed(tag, "components"), "component") without checking for a missing
// section. Names compare exactly.
std::vector<const TTag*> ChildrenNamed(const TTag* parent, const std::string& name)
{
    std::vector<const TTag*> found;
    if (parent)
        for (int i = 0; i < parent->Children.Count(); ++i)
            if (parent->Children.Items(i)->Name == name)
                found.push_back(parent->Children.Items(i));
    return found;
}

// The first child with that name, or null when there is none or the parent is null.
const TTag* ChildNamed(const TTag* parent, const std::string& name)
{
    auto found = ChildrenNamed(parent, name);
    return found.empty() ? nullptr : found.front();
}

// A null tag reads as an empty value, so attributes of a missing section read as empty.
std::string Attr(const TTag* tag, const std::string& name)
{
    return tag ? tag->Attributes.GetValue(name) : std::string();
}

bool AttrBool(const TTag* tag, const std::string& name)
{
    return IsTrue(Attr(tag, name));
}

// Variables start at their defaults. The language follows the first non-empty one of LC_ALL,
// LC_MESSAGES and LANG: a value starting with "pl" in any case, such as "pl_PL.UTF-8", selects
// Polish; anything else, or none set, selects English. LoadFromString may change this afterwards.
TSetupConfig::TSetupConfig()
{
    FVariables = DefaultVariables();
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    Language = locale && LowerCase(locale).rfind("pl", 0) == 0 ? slPolish : slEnglish;
}

const TTag* TSetupConfig::Project() const
{
    // The document element is the root's first child; null before any load and after a failed one,
    // because the failure drops the document.
    return FDocument && FDocument->Root ? FDocument->Root->Children.First() : nullptr;
}

// Only the default names are written back in FVariables, so a name added through SetVariable keeps
// its value across loads. Language and CustomFeatures are not reset here either.
bool TSetupConfig::LoadFromString(const std::string& xml)
{
    for (const auto& [name, value] : DefaultVariables())
        FVariables[name] = value;
    Features.clear();
    InstallTypes.clear();
    LaunchConditions.clear();
    WizardConfig.clear();
    ParamGroups.clear();
    ErrorText.clear();
    SelectedType = 0;
    FDocument = std::make_unique<TXML>(true, false);
    // Any std::exception thrown while reading, including an unknown word found by a parser, ends
    // up in LastError; the document is dropped and the load reports false.
    try {
        if (!FDocument->LoadFromString(xml))
            throw ESetupError(FDocument->LastError);
        const TTag* project = Project();
        if (!project || project->Name != "qiproject")
            throw ESetupError("no \"qiproject\" document element");
        const TTag* features = ChildNamed(project, "features");
        const TTag* variables = ChildNamed(project, "variables");
        // These two sections are required; install types, packages and launch conditions may be
        // missing.
        if (!features || !variables)
            throw ESetupError("the project lacks \"features\" or \"variables\"");
        // The variables come first so that the language choice and the test expansion below see
        // the project's values rather than the defaults.
        ReadVariables(*variables);
        ReadFeatures(*features);
        if (const TTag* types = ChildNamed(project, "installtypes"))
            ReadInstallTypes(*types);
        if (const TTag* packages = ChildNamed(project, "packages"))
            ReadPackages(*packages);
        if (const TTag* conditions = ChildNamed(project, "launchconditions"))
            ReadLaunchConditions(*conditions);
        // Wizard.Read takes the parameter groups that ReadPackages collected, so it has to run
        // after the packages section.
        Wizard.Read(ParamGroups);
        Pages.Pages = Wizard.PreInstallDialogSequence;
        // If the project lists languages and either automatic selection is off or the locale's
        // language is not listed, the first listed one is used. With Languages "ENG,PLK" and a
        // Polish locale, Polish stays when AutoSelectLanguage is 1 and English is chosen when it
        // is 0. A list with no known code leaves the locale's choice.
        std::vector<std::string> codes = LanguageCodes();
        const char* current = Language == slPolish ? "plk" : "eng";
        bool listed = std::find(codes.begin(), codes.end(), current) != codes.end();
        if (!codes.empty() && (!BoolVariable("AutoSelectLanguage") || !listed))
            SelectLanguage(codes.front());
        // If several types are marked default the last one wins. With no install types
        // SelectInstallType(0) returns false and SelectedType stays 0.
        for (size_t i = 0; i < InstallTypes.size(); ++i)
            if (InstallTypes[i].Default)
                SelectedType = int(i);
        SelectInstallType(SelectedType);
        ExpandVariables("%InstallPath%%AppFolder%%AppName%");  // a cycle fails here, not mid-install
    } catch (const std::exception& error) {
        LastError = error.what();
        FDocument.reset();
        return false;
    }
    return true;
}

void TSetupConfig::ReadVariables(const TTag& section)
{
    // Names outside the defaults are ignored; a name given twice keeps its last value.
    for (const TTag* var : ChildrenNamed(&section, "var")) {
        std::string name = Attr(var, "name");
        if (FVariables.count(name))
            FVariables[name] = Attr(var, "value");
    }
}

// A feature without a components list gets an empty Components list, since ChildrenNamed accepts
// the null section.
void TSetupConfig::ReadFeatures(const TTag& section)
{
    for (const TTag* tag : ChildrenNamed(&section, "feature")) {
        TFeatureItem feature{Attr(tag, "id"), Attr(tag, "name"), Attr(tag, "description"), Attr(tag, "condition"),
                             AttrBool(tag, "required"), {}};
        for (const TTag* component : ChildrenNamed(ChildNamed(tag, "components"), "component"))
            feature.Components.push_back(Attr(component, "id"));
        Features.push_back(std::move(feature));
    }
}

void TSetupConfig::ReadInstallTypes(const TTag& section)
{
    // A type without a features list gets an empty Features list, which SelectedFeatures then
    // returns for a non-custom type.
    for (const TTag* tag : ChildrenNamed(&section, "installtype")) {
        TInstallType type{Attr(tag, "id"), Attr(tag, "name"), Attr(tag, "description"), Attr(tag, "condition"),
                          AttrBool(tag, "custom"), AttrBool(tag, "default"), {}};
        for (const TTag* feature : ChildrenNamed(ChildNamed(tag, "features"), "feature"))
            type.Features.push_back(Attr(feature, "id"));
        InstallTypes.push_back(std::move(type));
    }
}

// The operations are only checked here, so that an unknown word stops the load instead of an
// installation half-way; the install engine reads them again from the document.
void TSetupConfig::ReadPackages(const TTag& section)
{
    for (const TTag* package : ChildrenNamed(&section, "package")) {
        for (const TTag* component : ChildrenNamed(ChildNamed(package, "components"), "component")) {
            // Every child of every list of these five kinds is checked, whatever its tag name:
            // first its flags, then the words that apply to its kind.
            for (const char* list : {"files", "registry", "inifiles", "shortcuts", "runapps"})
                for (const TTag* list_tag : ChildrenNamed(component, list))
                    for (int i = 0; i < list_tag->Children.Count(); ++i) {
                        const TTag* item = list_tag->Children.Items(i);
                        ParseFlags(Attr(item, "flags"));
                        // A runapp has a start mode and a show mode but no action, so the action
                        // check is skipped for it.
                        if (item->Name == "runapp") {
                            ParseStartMode(Attr(item, "whenstart"));
                            ParseShowMode(Attr(item, "showcmd"));
                            continue;
                        }
                        // A missing action counts as add, the same default the check applies to
                        // every non-runapp item.
                        ParseAction(Attr(item, "action").empty() ? "add" : Attr(item, "action"));
                        if (item->Name == "reg")
                            ParseRegType(Attr(item, "type").empty() ? "str" : Attr(item, "type"));
                        if (item->Name == "shortcut")
                            ParseShowMode(Attr(item, "showcmd"));
                    }
        }
        // Only the plugin with id StdUI is read; each paramgroup becomes a map of parameter names
        // to values, merged across packages with later values overwriting earlier ones.
        for (const TTag* plugin : ChildrenNamed(ChildNamed(package, "plugins"), "plugin")) {
            if (Attr(plugin, "id") != "StdUI")
                continue;
            for (const TTag* group : ChildrenNamed(ChildNamed(plugin, "config"), "paramgroup"))
                for (const TTag* param : ChildrenNamed(group, "param"))
                    ParamGroups[Attr(group, "name")][Attr(param, "name")] = Attr(param, "value");
            // operator[] makes an empty Config group when none exists, so WizardConfig is then
            // empty; with several StdUI plugins it is copied again after each and ends as the
            // merged group.
            WizardConfig = ParamGroups["Config"];
        }
    }
}

void TSetupConfig::ReadLaunchConditions(const TTag& section)
{
    // Messages and conditions are only stored in document order; nothing here evaluates them.
    for (const TTag* tag : ChildrenNamed(&section, "launchcondition"))
        LaunchConditions.push_back({Attr(tag, "msg"), Attr(tag, "condition")});
}

// An empty result means the platform is supported. OSPlatform is not a default name, so a project
// cannot set it and only SetVariable can; until then "NT" is used. The expanded SupportedOS list
// is split at commas and compared ignoring case: the default "9X,NT" accepts NT, while "9X" alone
// produces the reason text.
std::string TSetupConfig::UnsupportedSystemReason() const
{
    // Every system this installer runs on is of the NT family; the variable says so once set.
    std::string platform = Variable("OSPlatform").empty() ? "NT" : Variable("OSPlatform");
    std::string list = ExpandVariables(Variable("SupportedOS"));
    bool any = false;
    for (size_t start = 0; start <= list.size();) {
        size_t comma = std::min(list.find(',', start), list.size());
        std::string system = Trim(list.substr(start, comma - start));
        if (LowerCase(system) == LowerCase(platform))
            return "";
        any = any || !system.empty();
        start = comma + 1;
    }
    // A list that is empty or holds only blanks and commas sets no restriction.
    if (!any)
        return "";
    return "this installation is made for the systems \"" + list + "\" (SupportedOS), not for \"" + platform +
           "\", the system running it";
}

std::string TSetupConfig::Variable(const std::string& name) const
{
    auto found = FVariables.find(name);
    // A name never set reads as an empty string.
    return found == FVariables.end() ? std::string() : found->second;
}

bool TSetupConfig::BoolVariable(const std::string& name) const
{
    return IsTrue(Variable(name));
}

void TSetupConfig::SetVariable(const std::string& name, const std::string& value)
{
    // Unlike a project's var tags this can add new names, such as OSPlatform, and they outlive
    // later loads.
    FVariables[name] = value;
}

// Each %name% pair is replaced by the variable's expanded value. An unknown name loses its percent
// signs but stays as text, and a '%' with no closing partner is copied together with the rest.
// With the defaults, "%ProgramsMenu%\%ProgramGroup%" gives "ProgramsMenu\Application Group" unless
// ProgramsMenu was set through SetVariable.
std::string TSetupConfig::Expand(const std::string& text, std::vector<std::string>& active) const
{
    std::string result;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find('%', at);
        size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            result += text.substr(at);
            break;
        }
        result += text.substr(at, open - at);
        std::string name = text.substr(open + 1, close - open - 1);
        auto found = FVariables.find(name);
        if (found == FVariables.end()) {
            result += name;
        } else if (std::find(active.begin(), active.end(), name) != active.end()) {
            throw ESetupError("Variable " + name + " refers to itself");
        } else if (std::find(std::begin(BooleanVariables), std::end(BooleanVariables), name) !=
                   std::end(BooleanVariables)) {
            result += IsTrue(found->second) ? "True" : "False";
        } else {
            active.push_back(name);
            result += Expand(found->second, active);
            active.pop_back();
        }
        at = close + 1;
    }
    return result;
}

// Runs after the full expansion, so a '|' coming from a variable's value becomes a '\r' as well;
// "||" yields an empty line.
std::string TSetupConfig::ExpandVariables(const std::string& text) const
{
    std::vector<std::string> active;
    std::string result = Expand(text, active);
    std::replace(result.begin(), result.end(), '|', '\r');
    return result;
}

std::string TSetupConfig::LanguagePart(const std::string& text) const
{
    return LanguagePart(text, Language);
}

// Each line is split at '|' and the part at the position equal to the language's numeric value is
// kept, or the last part when the line has fewer. A line without a bar is returned whole in every
// language; the lines are joined again with '\n'.
std::string TSetupConfig::LanguagePart(const std::string& text, TSetupLanguage language) const
{
    std::string result;
    size_t start = 0;
    // The <= keeps an empty last line, so a trailing '\n' survives; each line yields at least one
    // part, which keeps parts.size() - 1 in range.
    while (start <= text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        std::vector<std::string> parts;
        for (size_t from = 0; from <= line.size();) {
            size_t bar = std::min(line.find('|', from), line.size());
            parts.push_back(line.substr(from, bar - from));
            from = bar + 1;
        }
        result += parts[std::min(size_t(language), parts.size() - 1)];
        if (end < text.size())
            result += '\n';
        start = end + 1;
    }
    return result;
}

bool TSetupConfig::SelectLanguage(const std::string& code)
{
    // Only "plk" and "eng" are known, trimmed and in any case; any other code returns false and
    // leaves the language as it was.
    std::string lower = LowerCase(Trim(code));
    if (lower == "plk")
        Language = slPolish;
    else if (lower == "eng")
        Language = slEnglish;
    else
        return false;
    return true;
}

std::string TSetupConfig::Text(int number) const
{
    std::string text;
    // An unknown number gives an empty text.
    if (auto found = Texts().find(number); found != Texts().end())
        text = ExpandVariables(Language == slPolish ? found->second.first : found->second.second);
    // The abort text gets the stored error after a blank line, so the reason for a failed run is
    // shown under it.
    if (number == 1406 && !ErrorText.empty())
        text += "\r\r" + ErrorText;
    return text;
}

std::string TSetupConfig::TextInEveryLanguage(int number) const
{
    auto found = Texts().find(number);
    // The raw form LanguagePart splits, Polish before the bar and English after it, with no
    // variable expanded; an unknown number gives an empty string.
    return found == Texts().end() ? "" : std::string(found->second.first) + "|" + found->second.second;
}

std::string TSetupConfig::Text(int number, const std::string& first, const std::string& second) const
{
    auto found = Texts().find(number);
    if (found == Texts().end())
        return {};
    // Expanded piece by piece: a "%s" next to a variable would read as one variable's name,
    // and a value (a path) is never expanded.
    std::string raw = Language == slPolish ? found->second.first : found->second.second, text;
    const std::string* values[] = {&first, &second};
    size_t start = 0, used = 0;
    for (size_t at; (at = raw.find("%s", start)) != std::string::npos && used < 2; start = at + 2)
        text += ExpandVariables(raw.substr(start, at - start)) + *values[used++];
    return text + ExpandVariables(raw.substr(start));
}

// Full disk and full quota share one text, as do the two permission errors, and ENOTDIR and EEXIST
// both mean a file sits where a folder is needed. Any other errno falls back to the C library's
// own message.
std::string TSetupConfig::SystemReason(int error) const
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return Text(1720);
    case EROFS: return Text(1721);
    case EACCES:
    case EPERM: return Text(1722);
    case ENOTDIR:
    case EEXIST: return Text(1723);
    default: return std::strerror(error);
    }
}

// Lowercased, split at commas and trimmed; only the two known codes are kept, each once, in
// first-seen order. "PLK, eng, deu, plk" gives plk then eng; the default "ENG" gives eng alone.
std::vector<std::string> TSetupConfig::LanguageCodes() const
{
    std::vector<std::string> codes;
    std::string list = LowerCase(Variable("Languages"));
    for (size_t start = 0; start <= list.size();) {
        size_t comma = std::min(list.find(',', start), list.size());
        std::string code = Trim(list.substr(start, comma - start));
        if ((code == "plk" || code == "eng") && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
        start = comma + 1;
    }
    return codes;
}

std::string TSetupConfig::LanguageDisplayName(const std::string& code)
{
    // Any code other than plk, unknown ones included, is shown as English.
    return LowerCase(code) == "plk" ? "Polski" : "English";
}

std::string TSetupConfig::NeedFile(const std::string& name) const
{
    std::string bytes;
    // The name is expanded before the hook sees it. An empty name, a missing hook and a failed
    // fetch all return an empty string, so an empty file cannot be told apart from a missing one
    // here.
    if (name.empty() || !OnNeedFile || !OnNeedFile(ExpandVariables(name), bytes))
        return {};
    return bytes;
}

bool TSetupConfig::SelectInstallType(int index)
{
    // An out-of-range index changes nothing, neither SelectedType nor the pages.
    if (index < 0 || index >= int(InstallTypes.size()))
        return false;
    SelectedType = index;
    // The pages learn whether the chosen type is the custom one.
    Pages.SetCustomType(InstallTypes[size_t(index)].Custom);
    return true;
}

std::vector<std::string> TSetupConfig::SelectedFeatures() const
{
    // With no install types loaded the selection is empty.
    if (SelectedType >= int(InstallTypes.size()))
        return {};
    const TInstallType& type = InstallTypes[size_t(SelectedType)];
    // A custom type returns the user's own pick in CustomFeatures; any other type returns its
    // fixed feature list from the project.
    return type.Custom ? CustomFeatures : type.Features;
}

std::function<bool(const std::string& name, std::string& bytes)> PackageFiles(const std::string& packagePath)
{
    // The returned function keeps its own copy of the package path and has the shape NeedFile's
    // hook expects. Each call reads the named entry anew; any exception counts as not found, and
    // bytes is emptied whenever the entry is missing.
    return [packagePath](const std::string& name, std::string& bytes) {
        std::ostringstream entry;
        bool found = false;
        try {
            found = ExtractEntry(packagePath, entry, false, name);
        } catch (const std::exception&) {
            found = false;
        }
        bytes = found ? entry.str() : std::string();
        return found;
    };
}
