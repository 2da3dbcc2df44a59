#include "ui/longwork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <climits>
#include <exception>
#include <thread>

#include "ui/errortext.h"

namespace kv {

longwork::longwork(QWidget* window, errorbox& errors) : QObject(window), window_(window), errors_(errors) {}

longwork::~longwork() = default;

void longwork::command(const std::function<void()>& f) {
  if (busy_) return;
  try {
    f();
  } catch (const cancelled&) {
    // Cancelled by the user: nothing to show, nothing was replaced.
  } catch (const std::exception& e) {
    errors_.showerror(window_, errortext(e));
  }
}

void longwork::report(stage s, double done) {
  if (reporthook) reporthook(s);
  stage_.store(static_cast<int>(s), std::memory_order_relaxed);
  const int permille = static_cast<int>(overall(s, done) * 1000.0);
  // Land-rule passes start again from the top: the bar never goes back.
  int seen = permille_.load(std::memory_order_relaxed);
  while (permille > seen && !permille_.compare_exchange_weak(seen, permille)) {
  }
}

void longwork::showprogress() {
  if (!dialog_) {
    dialog_ = new QProgressDialog(window_);
    dialog_->setObjectName(QStringLiteral("progress"));
    dialog_->setWindowTitle(window_->windowTitle());
    // Not modal: a modal dialog would make the window refuse the window
    // manager's close; the window takes no input meanwhile all the same.
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->installEventFilter(this);
    dialog_->setRange(0, 1000);
    // Shown and hidden here alone: its own timer would show it again while
    // a question is open.
    dialog_->setMinimumDuration(INT_MAX);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    // Cancel asks the worker to stop at its next step; the dialog stays until it has.
    connect(dialog_, &QProgressDialog::canceled, this, [this] {
      cancel();
      if (dialog_) dialog_->setLabelText(QString::fromUtf8("Отменяется…"));
    });
  }
  // Closed by the user: its progress is not taken any more, which would show it.
  if (dismissed_) return;
  if (!cancelrequested())
    dialog_->setLabelText(QString::fromUtf8(stagename(static_cast<stage>(stage_.load()))) +
                          QStringLiteral("…"));
  dialog_->setValue(permille_.load());
  if (!dialog_->isVisible()) dialog_->show();
}

void longwork::hold(bool on) {
  held_ += on ? 1 : -1;
  if (on && dialog_) dialog_->hide();
}

bool longwork::eventFilter(QObject* watched, QEvent* event) {
  // Closing the progress dialog cancels (QProgressDialog says so itself);
  // it is not shown again while the work stops.
  if (watched == dialog_ && event->type() == QEvent::Close) dismissed_ = true;
  // While a job runs, the window that started it takes no input; other
  // windows (the map view, the progress dialog) do.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && (w == window_ || window_->isAncestorOf(w))) return true;
      break;
    }
    default:
      break;
  }
  return false;
}

void longwork::run(const std::function<void(progress*)>& job) {
  clearcancel();
  dismissed_ = false;
  stage_.store(0);
  permille_.store(0);
  busy_ = true;
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(Qt::WaitCursor);

  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      job(this);
    } catch (...) {
      failure = std::current_exception();
    }
    finished.store(true);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QTimer tick;
  tick.setInterval(50);
  int elapsed = 0;
  connect(&tick, &QTimer::timeout, this, [&] {
    if (held_ > 0) {
      elapsed = 0;
      return;
    }
    elapsed += tick.interval();
    if (elapsed >= dialogdelayms || dialog_) showprogress();
  });
  tick.start();
  if (!finished.load()) loop.exec();
  worker.join();
  tick.stop();

  if (dialog_) {
    dialog_->hide();
    dialog_->deleteLater();
    dialog_ = nullptr;
  }
  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(this);
  busy_ = false;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kv
