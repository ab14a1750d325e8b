#include "gui/windows.h"

#include "gui/boot_tcp.h"
#include "gui/main_window.h"

namespace vireon::gui {

void create_windows(TFVireoneFirmWare& main) {
    // Each window: create it with `main` as parent, join the language list
    // with main.register_language_window("TF...", ...) where it follows a
    // language change, and give its button an action with main.set_action.
    auto* boot = new TFBootTCP(main.session(), &main);
    main.register_language_window("TFBootTCP", [boot] { boot->Set_Lang(); });
    // "Update Device" opens the update window; compiling the configuration's
    // images into its bank files comes first, in front of open_update_window.
    main.set_action("Btn_CreateBin", [&main] { open_update_window(main); });
}

}  // namespace vireon::gui
