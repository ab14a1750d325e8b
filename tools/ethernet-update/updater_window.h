#pragma once
// The updater's window: the operations of the parameter file, the progress
// of the current one and the final result.

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "update/update_outcome.h"
#include "update/update_plan.h"
#include "update/updater.h"

namespace vireon::updater {

// Exit codes of the program (read by the configurator).
constexpr int kExitDone = kUpdaterDone;
constexpr int kExitFailed = kUpdaterFailed;
constexpr int kExitBadParameters = kUpdaterBadParameters;
constexpr int kExitStopped = kUpdaterStopped;

class UpdaterWindow : public QWidget {
    Q_OBJECT
  public:
    explicit UpdaterWindow(QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    // Where the reason of the result is written (none: not written).
    void set_result_file(std::filesystem::path file) { result_file_ = std::move(file); }
    // Ends the program with an exit code; QCoreApplication::exit unless replaced.
    void set_end(std::function<void(int)> end) { end_ = std::move(end); }
    // A failure stays on screen until the user closes the window; with
    // nobody to read it (offscreen) the program ends at once.
    void set_keep_failure_open(bool keep) { keep_failure_open_ = keep; }
    // Centres the window on its screen, no larger than the screen's free area.
    void place_on_screen();

    QProgressBar* progress_bar() const { return bar_; }
    QLabel* result_label() const { return result_; }
    bool finished() const { return finished_; }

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
    void finish(bool ok, const QString& message, int exit_code, UpdateFailure failure);
    void show_failed_bar();

    QLabel* title_ = nullptr;
    QListWidget* operations_ = nullptr;
    QLabel* step_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* result_ = nullptr;
    UpdatePlan plan_;
    std::unique_ptr<QThread> worker_;
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
    bool close_asked_ = false;
    bool keep_failure_open_ = true;
    int exit_code_ = kExitFailed;
    std::filesystem::path result_file_;
    std::function<void(int)> end_;
};

}  // namespace vireon::updater
