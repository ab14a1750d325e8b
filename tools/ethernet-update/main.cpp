// The updater program: reads Ethernet_Update.xml from its own folder (its
// only input), performs every operation in it against the gateway, shows the
// progress and the result, and writes the result's reason beside itself
// (Ethernet_Update_Result.txt). Exit code 0 only on success: a success ends
// the program by itself after a moment, a failure stays on screen until the
// user closes the window (1 the transfer failed, 2 the parameter file or an
// image is unusable, 3 the user stopped it).

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "update/update_params.h"
#include "update/update_plan.h"
#include "updater_window.h"

namespace {

// The offscreen platform (CI) warns about window size hints it cannot pass
// on; that says nothing about the update.
void filter_messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(filter_messages);
    QApplication app(argc, argv);
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QString::fromLatin1(vireon::kUpdateParameterFile));
    vireon::updater::UpdaterWindow window;
    window.set_result_file(QDir(QCoreApplication::applicationDirPath())
                               .filePath(QString::fromLatin1(vireon::kUpdaterResultFile))
                               .toStdString());
    window.show();
    window.place_on_screen();
    const vireon::PlanResult r = vireon::read_update_plan(file.toStdString());
    if (r.ok) {
        window.start(r.plan);
    } else {
        window.refuse(QString::fromStdString(r.error));
    }
    return app.exec();
}
