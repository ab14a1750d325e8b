#include "updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "udp_link.h"

namespace vireon::updater {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// With nobody to read it (offscreen, as in CI) the result needs no time on
// screen; otherwise it stays a moment before the program ends.
int linger_ms(bool ok) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return 0;
    return ok ? 3000 : 8000;
}

// Reports of the worker thread, queued to the window's thread. What is
// queued holds copies only: the observer ends with the worker.
class WindowObserver : public boot::UpdateObserver {
  public:
    explicit WindowObserver(UpdaterWindow* w) : w_(w) {}

    void operation_started(const PlannedOperation& op) override {
        std::printf("Operation %d: %s\n", op.number, op.description().c_str());
        std::fflush(stdout);
        post([w = w_, n = op.number] { w->operation_state(n, QStringLiteral("running")); });
    }
    void progress(const PlannedOperation& op, const std::string& step, std::size_t done,
                  std::size_t total) override {
        post([w = w_, n = op.number, s = qs(step), done, total] {
            w->progress(n, s, qint64(done), qint64(total));
        });
    }
    void operation_finished(const PlannedOperation& op, bool ok) override {
        post([w = w_, n = op.number, ok] {
            w->operation_state(n, ok ? QStringLiteral("done") : QStringLiteral("failed"));
        });
    }

  private:
    template <class F>
    void post(F f) {
        QMetaObject::invokeMethod(w_, std::move(f), Qt::QueuedConnection);
    }
    UpdaterWindow* w_;
};

}  // namespace

UpdaterWindow::UpdaterWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("UpdaterWindow"));
    setWindowTitle(QStringLiteral("Ethernet Update"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);
    operations_ = new QListWidget(this);
    layout->addWidget(operations_);
    step_ = new QLabel(this);
    layout->addWidget(step_);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    layout->addWidget(bar_);
    result_ = new QLabel(this);
    result_->setWordWrap(true);
    layout->addWidget(result_);
    resize(520, 320);
}

UpdaterWindow::~UpdaterWindow() {
    if (worker_) {
        cancel_ = true;
        worker_->wait();
    }
}

void UpdaterWindow::start(UpdatePlan plan) {
    plan_ = std::move(plan);
    if (!plan_.title.empty()) setWindowTitle(qs(plan_.title));
    title_->setText(qs(plan_.title));
    for (const PlannedOperation& op : plan_.operations) {
        operations_->addItem(
            QStringLiteral("%1. %2: waiting").arg(op.number).arg(qs(op.description())));
    }
    worker_.reset(QThread::create([this] {
        WindowObserver observer(this);
        UdpLink link;
        std::string error;
        boot::UpdateResult r;
        if (!link.open(error)) {
            r = {false, "Update failed: no UDP socket can be opened (" + error + ")."};
        } else {
            r = boot::run_update(plan_, link, observer, &cancel_);
        }
        QMetaObject::invokeMethod(
            this, [this, r] { finish(r.ok, qs(r.message), r.ok ? kExitDone : kExitFailed); },
            Qt::QueuedConnection);
    }));
    worker_->start();
}

void UpdaterWindow::refuse(const QString& why) {
    finish(false, why, kExitBadParameters);
}

void UpdaterWindow::operation_state(int number, const QString& state) {
    if (number < 1 || number > operations_->count()) return;
    const PlannedOperation& op = plan_.operations[std::size_t(number - 1)];
    operations_->item(number - 1)
        ->setText(QStringLiteral("%1. %2: %3").arg(number).arg(qs(op.description()), state));
    if (state == QLatin1String("running")) {
        step_->clear();
        bar_->setValue(0);
    }
}

void UpdaterWindow::progress(int number, const QString& step, qint64 done, qint64 total) {
    step_->setText(QStringLiteral("Operation %1: %2 %3 of %4 bytes")
                       .arg(number)
                       .arg(step)
                       .arg(done)
                       .arg(total));
    bar_->setValue(total > 0 ? int(done * 100 / total) : 100);
}

void UpdaterWindow::finish(bool ok, const QString& message, int exit_code) {
    finished_ = true;
    exit_code_ = exit_code;
    if (worker_) worker_->wait();
    result_->setText(message);
    QPalette pal = result_->palette();
    pal.setColor(QPalette::WindowText, ok ? QColor(0, 128, 0) : QColor(255, 0, 0));
    result_->setPalette(pal);
    std::fprintf(ok ? stdout : stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(ok ? stdout : stderr);
    QTimer::singleShot(linger_ms(ok), qApp, [exit_code] { QCoreApplication::exit(exit_code); });
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Closing stops a running transfer at its next request; the program ends
    // with the failure once the worker has stopped.
    if (worker_ && !finished_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    QCoreApplication::exit(finished_ ? exit_code_ : kExitFailed);
    event->accept();
}

}  // namespace vireon::updater
