#include "gui/start_program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/ui_common.h"
#include "net/process.h"

namespace vireon::gui {
namespace {

// A modal note without buttons that cannot be closed: it keeps every other
// window from taking input while the program runs.
class RunningNote : public QDialog {
  public:
    RunningNote(QWidget* parent, const QString& program) : QDialog(parent) {
        setObjectName(QStringLiteral("P_Running"));
        apply_window_style(this);
        setWindowTitle(program);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        auto* text =
            new QLabel(QStringLiteral("%1 is running.\nPlease wait until it has finished; after a "
                                      "failure, close its window.")
                           .arg(program),
                       this);
        text->setObjectName(QStringLiteral("L_Running"));
        layout->addWidget(text);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);  // moves while the windows repaint
        layout->addWidget(bar);
        setFixedSize(360, 100);
    }
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

QPointer<QWidget>& current_note() {
    static QPointer<QWidget> note;
    return note;
}

}  // namespace

QWidget* running_note() {
    return current_note().data();
}

bool Start_Program(QWidget* parent, const QString& NomeSW, const QStringList& Parameter, bool tipo,
                   std::chrono::milliseconds limit) {
    return Run_Program(parent, NomeSW, Parameter, tipo, limit).started;
}

net::ProgramRun Run_Program(QWidget* parent, const QString& NomeSW, const QStringList& Parameter,
                            bool tipo, std::chrono::milliseconds limit) {
    std::vector<std::string> args;
    for (const QString& p : Parameter) args.push_back(p.toStdString());
    const QString name = QFileInfo(NomeSW).fileName();
    RunningNote note(parent, name);
    current_note() = &note;
    bool shown = false;
    const net::ProgramRun run = net::run_program(NomeSW.toStdString(), args, tipo, limit, [&] {
        if (!shown) {
            note.show();
            shown = true;
        }
        QApplication::processEvents();
    });
    current_note() = nullptr;
    if (!run.started) {
        show_message(parent, MessageKind::Error,
                     QStringLiteral("The updater program could not be started:\n%1\n(%2)")
                         .arg(NomeSW, qs(run.error)));
    }
    return run;
}

}  // namespace vireon::gui
