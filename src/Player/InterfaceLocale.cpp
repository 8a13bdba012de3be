// Qt's translations and the default locale for the interface language.
#include "Player/InterfaceLocale.h"

#include "Settings/QorvaSettings.h"
#include "qlib/Trace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

void ApplyInterfaceLocale(const std::string& languageName)
{
    // Holds the one Qt translator this function installed, so each call removes the previous one
    // before choosing again.
    static std::unique_ptr<QTranslator> installed;
    std::string code = TSettings::LanguageCodeOfName(languageName);
    QLocale::Language language = code.empty() ? QLocale::English : QLocale::codeToLanguage(QString::fromStdString(code));
    // A code Qt does not know yields AnyLanguage and falls back to English.
    QLocale locale = language == QLocale::AnyLanguage ? QLocale(QLocale::English) : QLocale(language);
    QLocale::setDefault(locale);

    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // English needs no translator, and without an application instance there is nowhere to install
    // one.
    if (locale.language() == QLocale::English || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // Loads Qt's "qt" catalogue for the locale from Qt's translations directory; the translator is
    // kept only when that load succeeds.
    if (translator->load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
    } else {
        TraceLine("[ApplyInterfaceLocale] no Qt translations for " + locale.name().toStdString());
    }
}
