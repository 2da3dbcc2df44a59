// Long work off the event loop: a job runs on a thread of its own while the
// window's event loop keeps answering (repaints, the map view, timers). The
// caller waits in a local event loop, so a command still runs to its end
// inside the handler that started it; meanwhile the window that started it
// takes no input (its commands must not nest), the cursor is busy, and after
// a moment a progress dialog shows the stage with a Cancel button.
//
// Nothing waits in a loop of its own inside that local loop: the progress
// dialog is not modal (the window's input is held back by a filter instead,
// so the window manager's close still reaches the window), and what is asked
// meanwhile is asked without waiting, its answer coming as an event.
//
// The window and the map view each run their commands here: one command at a
// time, its error shown in the one error box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <atomic>
#include <functional>

#include "generation/progress.h"

class QProgressDialog;
class QWidget;

namespace kv {

class errorbox;

class longwork : public QObject, public progress {
  Q_OBJECT

 public:
  // The progress dialog appears when a job runs longer than this.
  int dialogdelayms = 400;

  // errors: where the commands' errors are shown.
  longwork(QWidget* window, errorbox& errors);
  ~longwork() override;

  // Runs one command of the window to its end: none while a job runs, for
  // commands do not nest. An error ends it and is shown in the error box; a
  // cancel ends it with nothing shown.
  void command(const std::function<void()>& f);

  // Runs job on a worker thread with this as its progress sink, returns when
  // it has ended and rethrows what it threw (cancelled after Cancel).
  void run(const std::function<void(progress*)>& job);

  // Whether a job is running.
  bool busy() const { return busy_; }

  // While held (a question is open over the window), the progress dialog is
  // hidden and does not show; released as often as held, it shows again if
  // the job still runs.
  void hold(bool on);

  // For tests: called on the worker (on any of its threads) at each report,
  // before the progress is taken; a test may hold the job there.
  std::function<void(stage)> reporthook;

  // The progress dialog while it is shown, for tests; nullptr otherwise.
  QProgressDialog* dialog() const { return dialog_; }

 protected:
  void report(stage s, double done) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showprogress();

  QWidget* window_;
  errorbox& errors_;
  bool busy_ = false;
  // Questions open over the window (hold), during which no progress shows.
  int held_ = 0;
  // The user closed the progress dialog (which cancels): it stays closed.
  bool dismissed_ = false;
  QPointer<QProgressDialog> dialog_;
  // Written by the worker, read by the window's timer.
  std::atomic<int> stage_{0};
  std::atomic<int> permille_{0};
};

}  // namespace kv
