#include "gui/windows.h"

#include "gui/main_window.h"

namespace vireon::gui {

void create_windows(TFVireoneFirmWare& main) {
    // Each window: create it with `main` as parent, join the language list
    // with main.register_language_window("TF...", ...) where it follows a
    // language change, and give its button an action with main.set_action.
    (void)main;
}

}  // namespace vireon::gui
