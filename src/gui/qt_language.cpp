#include "gui/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

namespace vireon::gui {
namespace {

struct Name {
    std::string_view language;  // a language file's name, lower case
    std::string_view code;
};
// Language files are named in their own language or in English.
constexpr Name kNames[] = {
    {"italiano", "it"}, {"italian", "it"},   {"deutsch", "de"},   {"german", "de"},
    {"francais", "fr"}, {"français", "fr"},  {"french", "fr"},    {"espanol", "es"},
    {"español", "es"},  {"spanish", "es"},   {"portugues", "pt_BR"}, {"português", "pt_BR"},
    {"polski", "pl"},   {"polish", "pl"},    {"nederlands", "nl"}, {"dutch", "nl"},
    {"russian", "ru"},  {"czech", "cs"},     {"cesky", "cs"},     {"magyar", "hu"},
    {"japanese", "ja"}, {"chinese", "zh_CN"}, {"korean", "ko"},   {"danish", "da"},
    {"dansk", "da"},    {"svenska", "sv"},   {"swedish", "sv"},   {"suomi", "fi"},
};

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

}  // namespace

std::string qt_language_code(const std::string& lang_name) {
    std::string lower = lang_name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const Name& n : kNames) {
        if (lower == n.language) return std::string(n.code);
    }
    return {};
}

bool apply_qt_language(const std::string& lang_name) {
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    const std::string code = qt_language_code(lang_name);
    if (code.empty()) return lang_name == "English" || lang_name.empty();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(code),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

}  // namespace vireon::gui
