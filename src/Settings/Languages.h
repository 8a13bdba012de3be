// The interface texts by number: the built-in English texts, overridden by the texts of the
// chosen language from the language file ("QorvaPlayer.lng") beside the program.
#pragma once

#include "Settings/LocaleLanguages.h"
#include "qlib/QCSSync.h"
#include "qlib/StringStrHash.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Name of the language file, looked up beside the program (ReadOnlyDataPath).
inline constexpr const char* LanguageFileBaseName = "QorvaPlayer.lng";

// The section of the language file that lists the languages ("Language01", "Language02", ...).
inline constexpr const char* LanguageListSection = "Qorva Player language file";

// The texts of one language. Thread-safe: windows on the main thread switch the language
// while worker threads read texts.
class TLanguage {
public:
    explicit TLanguage(std::string languageFileName);
    TLanguage(const TLanguage&) = delete;
    TLanguage& operator=(const TLanguage&) = delete;

    std::string LanguageFileName() const;
    // Points at another language file; no language is loaded until the next SetLanguage.
    void SetLanguageFileName(std::string languageFileName);

    // The display names the language file lists, in its order; empty without the file.
    std::vector<std::string> ListLanguages() const;

    // Loads the texts of the language called name (case ignored) unless name is already the
    // current language (exact comparison); returns the current language.
    std::string SetLanguage(const std::string& name);

    // The loaded text of number, else the built-in English text, else empty.
    std::string GetText(int number) const;

    std::string CurrentLanguage() const;
    bool IsPolish() const;  // the current language, in lower case, is "polski"
    // How many built-in numbers had no text in the language section at the last load.
    int MissingCount() const;

private:
    static std::unique_ptr<TStringStrHash> NewTextTable();

    mutable TQCSSync FLock{"Lng"};  // guards the fields below
    std::mutex FSwitchLock;         // one SetLanguage at a time
    std::string FLanguageFileName;
    std::string FCurrentLanguage;
    std::unique_ptr<TStringStrHash> FTextTable;  // decimal text number -> text
    int FMissingCount = 0;
};

// The process's one TLanguage, created on first use with ReadOnlyDataPath(LanguageFileBaseName).
TLanguage& Language();

// Shorthands for the same operations of Language().
std::vector<std::string> ListLanguages();
std::string SetLanguage(const std::string& name);
std::string GetText(int number);
bool IsPolish();

// A value of the language file without its quotes: a leading "'" is dropped, and with it a
// closing "'" at the end, so that blanks at either end survive editors.
std::string StripLanguageQuotes(std::string value);
