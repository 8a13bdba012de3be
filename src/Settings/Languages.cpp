// The interface texts by number, from the built-in English table and the language file.
#include "Settings/Languages.h"

#include "Platform/System.h"
#include "Settings/BuiltInTexts.h"
#include "Settings/MyIniFile.h"
#include "qlib/FileTools.h"
#include "qlib/TextTools.h"
#include "qlib/Trace.h"

namespace {

// The language names listed in the file's header section, up to the first empty one.
std::vector<std::string> ReadLanguageNames(TQfsIniFile& file)
{
    std::vector<std::string> names;
    for (int n = 1;; ++n) {
        std::string name = file.ReadString(LanguageListSection, FormatText("Language%.2d", n), "");
        if (name.empty())
            return names;
        names.push_back(std::move(name));
    }
}

} // namespace

std::string StripLanguageQuotes(std::string value)
{
    if (!value.empty() && value.front() == '\'') {
        value.erase(0, 1);
        if (!value.empty() && value.back() == '\'')
            value.pop_back();
    }
    return value;
}

TLanguage::TLanguage(std::string languageFileName)
    : FLanguageFileName(std::move(languageFileName)), FTextTable(NewTextTable())
{
}

std::unique_ptr<TStringStrHash> TLanguage::NewTextTable()
{
    return std::make_unique<TStringStrHash>(256, true);
}

std::string TLanguage::LanguageFileName() const
{
    std::lock_guard lock(FLock);
    return FLanguageFileName;
}

void TLanguage::SetLanguageFileName(std::string languageFileName)
{
    std::lock_guard switching(FSwitchLock);
    std::lock_guard lock(FLock);
    FLanguageFileName = std::move(languageFileName);
    FCurrentLanguage.clear();
    FTextTable = NewTextTable();
    FMissingCount = 0;
}

std::vector<std::string> TLanguage::ListLanguages() const
{
    std::string fileName = LanguageFileName();
    // The file engine creates a missing file; the language file is only ever read.
    if (!FileExists(fileName))
        return {};
    TQfsIniFile file(fileName);
    return ReadLanguageNames(file);
}

std::string TLanguage::SetLanguage(const std::string& name)
{
    std::lock_guard switching(FSwitchLock);
    std::string fileName;
    {
        std::lock_guard lock(FLock);
        if (name == FCurrentLanguage)
            return FCurrentLanguage;
        fileName = FLanguageFileName;
    }

    // The new table is filled without the lock so that readers are never held up by the disk.
    auto table = NewTextTable();
    int missing = 0;
    if (FileExists(fileName)) {
        TQfsIniFile file(fileName);
        std::string wanted = UpperCase(name);
        for (const auto& language : ReadLanguageNames(file)) {
            if (UpperCase(language) != wanted)
                continue;
            for (const auto& text : BuiltInTexts()) {
                std::string value = StripLanguageQuotes(file.ReadString(language, FormatText("%.3d", text.Number), ""));
                if (value.empty())
                    ++missing;
                else
                    table->Add(std::to_string(text.Number), value);
            }
            break;
        }
    }

    std::lock_guard lock(FLock);
    FCurrentLanguage = name;
    FTextTable.swap(table);  // the old table is freed after the lock is released
    FMissingCount = missing;
    return FCurrentLanguage;
}

std::string TLanguage::GetText(int number) const
{
    {
        std::lock_guard lock(FLock);
        // Only non-empty texts are stored, so an empty value means "not loaded".
        std::string text = FTextTable->Value(std::to_string(number));
        if (!text.empty())
            return text;
    }
    const char* text = FindBuiltInText(number);
    return text ? text : "";
}

std::string TLanguage::CurrentLanguage() const
{
    std::lock_guard lock(FLock);
    return FCurrentLanguage;
}

bool TLanguage::IsPolish() const
{
    return LowerCase(CurrentLanguage()) == "polski";
}

int TLanguage::MissingCount() const
{
    std::lock_guard lock(FLock);
    return FMissingCount;
}

TLanguage& Language()
{
    static TLanguage language(ReadOnlyDataPath(LanguageFileBaseName));
    return language;
}

std::vector<std::string> ListLanguages()
{
    return Language().ListLanguages();
}

std::string SetLanguage(const std::string& name)
{
    return Language().SetLanguage(name);
}

std::string GetText(int number)
{
    return Language().GetText(number);
}

bool IsPolish()
{
    return Language().IsPolish();
}
