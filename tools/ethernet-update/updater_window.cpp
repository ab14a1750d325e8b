#include "updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "udp_link.h"

namespace vireon::updater {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// With nobody to read it (offscreen, as in CI) the result needs no time on
// screen.
bool nobody_watches() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A success stays a moment before the program ends by itself.
constexpr int kSuccessLingerMs = 3000;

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
    keep_failure_open_ = !nobody_watches();
    end_ = [](int code) { QCoreApplication::exit(code); };
}

void UpdaterWindow::place_on_screen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The frame of the window system comes on top of the client size.
    const QSize frame = frameGeometry().size() - size();
    resize(size().boundedTo(free.size() - frame));
    QRect r = frameGeometry();
    r.moveCenter(free.center());
    move(r.topLeft());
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
            r = {false, "Update failed: no UDP socket can be opened (" + error + ").",
                 UpdateFailure::CannotSend};
        } else {
            r = boot::run_update(plan_, link, observer, &cancel_);
        }
        QMetaObject::invokeMethod(
            this,
            [this, r] { finish(r.ok, qs(r.message), r.ok ? kExitDone : kExitFailed, r.failure); },
            Qt::QueuedConnection);
    }));
    worker_->start();
}

void UpdaterWindow::refuse(const QString& why) {
    finish(false, why, kExitBadParameters, UpdateFailure::BadParameters);
}

void UpdaterWindow::operation_state(int number, const QString& state) {
    if (number < 1 || number > operations_->count()) return;
    const PlannedOperation& op = plan_.operations[std::size_t(number - 1)];
    operations_->item(number - 1)
        ->setText(QStringLiteral("%1. %2: %3").arg(number).arg(qs(op.description()), state));
    if (state == QLatin1String("running")) {
        step_->clear();
        bar_->setFormat(QStringLiteral("%p%"));
        bar_->setValue(0);
    } else if (state == QLatin1String("failed")) {
        show_failed_bar();
    }
}

void UpdaterWindow::show_failed_bar() {
    // A failed operation is not complete, whatever its last step reached.
    bar_->setValue(std::min(bar_->value(), bar_->maximum() - 1));
    bar_->setFormat(QStringLiteral("Failed"));
    QPalette pal = bar_->palette();
    pal.setColor(QPalette::Highlight, QColor(200, 40, 40));
    bar_->setPalette(pal);
}

void UpdaterWindow::progress(int number, const QString& step, qint64 done, qint64 total) {
    step_->setText(QStringLiteral("Operation %1: %2 %3 of %4 bytes")
                       .arg(number)
                       .arg(step)
                       .arg(done)
                       .arg(total));
    bar_->setValue(total > 0 ? int(done * 100 / total) : 100);
}

void UpdaterWindow::finish(bool ok, const QString& message, int exit_code, UpdateFailure failure) {
    finished_ = true;
    exit_code_ = exit_code;
    if (worker_) worker_->wait();
    result_->setText(message);
    QPalette pal = result_->palette();
    pal.setColor(QPalette::WindowText, ok ? QColor(0, 128, 0) : QColor(255, 0, 0));
    result_->setPalette(pal);
    if (!ok) show_failed_bar();
    std::fprintf(ok ? stdout : stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(ok ? stdout : stderr);
    // The failure's code goes with its text: the configurator picks its
    // advice by the code.
    if (!result_file_.empty() &&
        !write_updater_report(result_file_,
                              {ok ? UpdateFailure::Unknown : failure, message.toStdString()})) {
        std::fprintf(stderr, "The result could not be written to %s\n", result_file_.c_str());
    }
    if (close_asked_) {
        // The user closed the window while the transfer ran.
        exit_code_ = kExitStopped;
        end_(kExitStopped);
        return;
    }
    if (ok) {
        QTimer::singleShot(nobody_watches() ? 0 : kSuccessLingerMs, this,
                           [this, exit_code] { end_(exit_code); });
    } else if (!keep_failure_open_) {
        QTimer::singleShot(0, this, [this, exit_code] { end_(exit_code); });
    }
    // Otherwise the failure stays on screen until the user closes the window.
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Closing stops a running transfer at its next request; the program ends
    // with the failure once the worker has stopped.
    if (worker_ && !finished_) {
        cancel_ = true;
        close_asked_ = true;
        event->ignore();
        return;
    }
    end_(finished_ ? exit_code_ : kExitStopped);
    event->accept();
}

}  // namespace vireon::updater
