#pragma once
// Qt's own texts (the Yes/No/OK/Cancel buttons, the file dialogs) in the
// language of the program, from the Qt translations the system ships.

#include <string>

namespace vireon::gui {

// The two-letter code of a language file's name ("Italiano" -> "it");
// empty for English and for languages Qt is not asked about.
std::string qt_language_code(const std::string& lang_name);

// Installs the translator of `lang_name` in place of the one installed
// before; false when Qt's translation of it is not on this system (Qt then
// speaks English, as before).
bool apply_qt_language(const std::string& lang_name);

}  // namespace vireon::gui
