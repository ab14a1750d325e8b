#pragma once
// The updater's window: the operations of the parameter file, the progress
// of the current one and the final result.

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <memory>

#include "update/update_plan.h"
#include "update/updater.h"

namespace vireon::updater {

// Exit codes of the program.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadParameters = 2;

class UpdaterWindow : public QWidget {
    Q_OBJECT
  public:
    explicit UpdaterWindow(QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // Runs the plan on a worker thread; the program ends when it is done.
    void start(UpdatePlan plan);
    // Shows why there is nothing to run and ends the program.
    void refuse(const QString& why);

    // The state of an operation ("running", "done", "failed") and the
    // progress of its current step.
    void operation_state(int number, const QString& state);
    void progress(int number, const QString& step, qint64 done, qint64 total);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void finish(bool ok, const QString& message, int exit_code);

    QLabel* title_ = nullptr;
    QListWidget* operations_ = nullptr;
    QLabel* step_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* result_ = nullptr;
    UpdatePlan plan_;
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
    int exit_code_ = kExitFailed;
};

}  // namespace vireon::updater
