#include <QApplication>

#include "core/session.h"
#include "gui/main_window.h"

#ifndef VIREON_VARIANT
#define VIREON_VARIANT 13
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program reads no command line: everything it needs lies beside it.
    const std::filesystem::path exe_dir =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
    vireon::Session session = vireon::Session::start(exe_dir, VIREON_VARIANT);
    vireon::gui::TFVireoneFirmWare window(session);
    window.show();
    return app.exec();
}
