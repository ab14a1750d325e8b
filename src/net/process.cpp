#include "net/process.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vireon::net {
namespace {

// A program that was still running when the wait ended.
QPointer<QProcess>& left_running() {
    static QPointer<QProcess> process;
    return process;
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       bool hidden, std::chrono::milliseconds limit,
                       const std::function<void()>& while_waiting) {
    ProgramRun run;
    if (left_running() && left_running()->state() != QProcess::NotRunning) {
        run.error = "the program started before (" + left_running()->program().toStdString() +
                    ") is still running";
        return run;
    }
    auto* process = new QProcess;
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
#ifdef Q_OS_WIN
    process->setCreateProcessArgumentsModifier([hidden](QProcess::CreateProcessArguments* a) {
        a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        a->startupInfo->wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    });
#else
    (void)hidden;
#endif
    // The program's output is not ours to read: it goes where ours goes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QString::fromStdString(program), args);
    if (!process->waitForStarted(10000)) {
        run.error = process->errorString().toStdString();
        delete process;
        return run;
    }
    run.started = true;
    QElapsedTimer clock;
    clock.start();
    while (!process->waitForFinished(10)) {
        if (process->state() == QProcess::NotRunning) break;
        if (while_waiting) while_waiting();
        if (clock.elapsed() >= limit.count()) {
            // Deleting a QProcess kills its program; the updater must be
            // allowed to finish its transfer, so the object goes when it ends.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            left_running() = process;
            return run;
        }
    }
    run.finished = true;
    run.exit_code = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return run;
}

}  // namespace vireon::net
