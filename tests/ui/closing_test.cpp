// Closing the window while it makes a map, at every point of the work: the
// worker is held at a chosen stage while the test closes the window and
// answers the real question, so that each moment is met every time.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "ui/formrnd.h"
#include "ui/longwork.h"
#include "uifixture.h"

namespace fs = std::filesystem;
using kvtest::session;
using kvtest::u;

namespace {

// When the window is closed.
enum class moment {
  beforedialog,  // the worker held at a stage, no progress dialog yet
  dialogshown,   // the progress dialog shows
  cancelling,    // "Отменить" was pressed and the work has not stopped yet
  afterwork,     // the question is still open when the work ends by itself
};

struct closecase {
  const char* name;
  moment when;
  kv::stage at;  // where the worker is held
  bool yes;      // the answer
};

// The question's box, when one is open.
QMessageBox* question(kv::Trndfrm& form) {
  for (QMessageBox* box : form.findChildren<QMessageBox*>(QStringLiteral("closequestion")))
    if (box->isVisible()) return box;
  return nullptr;
}

int openquestions(kv::Trndfrm& form) {
  int n = 0;
  for (QMessageBox* box : form.findChildren<QMessageBox*>(QStringLiteral("closequestion"))) n += box->isVisible();
  return n;
}

// The top-level windows shown, by object name.
QStringList shownwindows() {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) names << w->objectName();
  return names;
}

// Holds the worker at the first report of a stage until released.
struct gate {
  std::atomic<bool> reached{false};
  std::atomic<bool> open{false};
  void hold(kv::longwork& work, kv::stage at) {
    work.reporthook = [this, at](kv::stage s) {
      if (s != at || reached.exchange(true)) return;
      while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
};

}  // namespace

class closingtest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { kvtest::quietraisewarnings(); }
  void closeatevery_data();
  void closeatevery();
  void progressdialogscloseCancels();
  void closingduringtheclassicquestion();
};

const std::vector<closecase>& closecases() {
  static const std::vector<closecase> cases = {
      {"islands, yes", moment::beforedialog, kv::stage::islands, true},
      {"lakes, yes", moment::beforedialog, kv::stage::lakes, true},
      {"land rules, yes", moment::beforedialog, kv::stage::landrules, true},
      {"shore, yes", moment::beforedialog, kv::stage::shore, true},
      {"tiles, yes", moment::beforedialog, kv::stage::tiles, true},
      {"obstacles, yes", moment::beforedialog, kv::stage::obstacles, true},
      {"colours, yes", moment::beforedialog, kv::stage::colours, true},
      {"preview, yes", moment::beforedialog, kv::stage::preview, true},
      {"islands, no", moment::beforedialog, kv::stage::islands, false},
      {"preview, no", moment::beforedialog, kv::stage::preview, false},
      {"progress shown, yes", moment::dialogshown, kv::stage::tiles, true},
      {"progress shown, no", moment::dialogshown, kv::stage::tiles, false},
      {"cancelling, yes", moment::cancelling, kv::stage::shore, true},
      {"cancelling, no", moment::cancelling, kv::stage::shore, false},
      {"work ended meanwhile, yes", moment::afterwork, kv::stage::colours, true},
      {"work ended meanwhile, no", moment::afterwork, kv::stage::colours, false},
  };
  return cases;
}

void closingtest::closeatevery_data() {
  QTest::addColumn<int>("index");
  const std::vector<closecase>& cases = closecases();
  for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
}

namespace {

// Closes the window at the moment a case names while the build runs, and
// answers the question; run from a timer inside the build's event loop.
struct closer {
  const closecase& c;
  session& s;
  gate& g;
  QString failure;  // the first check that failed inside the timer
  int step = 0;
  bool closedsecond = true, progressback = false;
  QElapsedTimer answered;

  void check(bool ok, const char* what) {
    if (!ok && failure.isEmpty()) failure = QString::fromUtf8(what);
  }
  bool dialogshown() const {
    QProgressDialog* dialog = s.form->work().dialog();
    return dialog && dialog->isVisible();
  }
  // Step 0: the moment reached, the window is closed.
  void close() {
    if (!g.reached.load()) return;
    if (c.when == moment::dialogshown || c.when == moment::cancelling) {
      if (!dialogshown()) return;
      // Nothing modal while the work runs: the window manager's close must reach the window.
      check(QApplication::activeModalWidget() == nullptr, "a modal window while the progress shows");
      if (c.when == moment::cancelling) {
        s.form->work().dialog()->findChild<QPushButton*>()->click();
        check(s.form->work().cancelrequested(), "Отменить did not cancel");
      }
    }
    check(!s.form->close(), "the window closed before the answer");
    step = 1;
  }
  // Step 1: the question, once, above the progress; answered, or left open
  // while the work ends.
  void answer() {
    QMessageBox* box = question(*s.form);
    if (!box) return;
    check(box->text() == u("Идёт работа. Прервать её и закрыть программу?"), "the question's text");
    check(!dialogshown(), "the progress dialog shows over the question");
    closedsecond = !s.form->close();
    check(openquestions(*s.form) == 1, "asked twice");
    step = 2;
    if (c.when == moment::afterwork) {
      g.open = true;
      return;
    }
    box->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
    answered.start();
    // After No with the progress shown, the worker waits until it is back.
    if (c.yes || c.when != moment::dialogshown) g.open = true;
  }
  // After No, the progress comes back while the work goes on.
  void afteranswer() {
    if (dialogshown()) progressback = true;
    if (progressback || answered.elapsed() > 3000) g.open = true;
  }
  void drive() {
    if (step == 0) {
      close();
    } else if (step == 1) {
      answer();
    } else if (answered.isValid()) {
      afteranswer();
    }
  }
};

// A map to keep, then the settings of a larger one.
std::vector<uint16_t> preparesession(session& s) {
  s.open();
  s.dialogs.realquestions = true;
  s.paste("inpinum", u("6"));
  s.paste("inplnum", u("3"));
  s.click("dobtn");
  std::vector<uint16_t> before(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  s.paste("inpxsiz", u("300"));
  s.paste("inpysiz", u("200"));
  s.paste("inprndnum", u("7"));
  return before;
}

}  // namespace

void closingtest::closeatevery() {
  QFETCH(int, index);
  const closecase& c = closecases()[static_cast<size_t>(index)];
  session s;
  const std::vector<uint16_t> before = preparesession(s);
  kv::longwork& work = s.form->work();
  work.dialogdelayms = c.when == moment::beforedialog || c.when == moment::afterwork ? 600000 : 0;
  gate g;
  g.hold(work, c.at);
  closer run{.c = c, .s = s, .g = g, .failure = {}};
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&run] { run.drive(); });
  driver.start();
  s.click("dobtn");
  if (!g.open.load()) {
    g.open = true;  // never leave the worker held
    QFAIL("the close was never reached");
  }
  QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
  QVERIFY(run.closedsecond);
  if (c.when == moment::afterwork) {
    // The work ended with the question still open; the window stays until it is answered.
    QCOMPARE(s.g().map->width, 300);
    QCOMPARE(s.dialogs.ended, 0);
    QMessageBox* box = question(*s.form);
    QVERIFY(box);
    box->button(c.yes ? QMessageBox::Yes : QMessageBox::No)->click();
    run.answered.start();
  }
  driver.stop();
  QTRY_VERIFY_WITH_TIMEOUT(!question(*s.form), 1000);
  if (c.yes) {
    QCOMPARE(s.dialogs.ended, 1);
    QVERIFY2(run.answered.elapsed() < 1000, qPrintable(QString::number(run.answered.elapsed())));
    QVERIFY(!s.form->isVisible());
    QCOMPARE(shownwindows(), QStringList());
  } else {
    QCOMPARE(s.dialogs.ended, 0);
    QCOMPARE(shownwindows(), QStringList({u("rndfrm")}));
    if (c.when == moment::dialogshown) QVERIFY(run.progressback);
  }
  QVERIFY(!work.busy());
  QVERIFY(s.dialogs.errors.empty());
  // Stopped before the end, the map there was stays; the preview is the
  // work's last step, so a close then finds the map made.
  const bool stopped =
      c.when == moment::cancelling || (c.yes && c.when != moment::afterwork && c.at != kv::stage::preview);
  QCOMPARE(s.g().map->width, stopped ? 112 : 300);
  if (stopped) QCOMPARE(std::vector<uint16_t>(s.g().map->tilemap.begin(), s.g().map->tilemap.end()), before);
}

void closingtest::progressdialogscloseCancels() {
  // The progress dialog's own close (its title bar, Alt+F4 on it) is its
  // "Отменить": the work stops, nothing is asked, and it stays closed.
  session s;
  s.open();
  s.click("dobtn");
  const std::vector<uint16_t> before(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  s.paste("inpxsiz", u("300"));
  kv::longwork& work = s.form->work();
  work.dialogdelayms = 0;
  gate g;
  g.hold(work, kv::stage::tiles);
  bool closed = false, shownagain = false;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QProgressDialog* dialog = work.dialog();
    if (!closed && g.reached.load() && dialog && dialog->isVisible()) {
      closed = dialog->close();
      QTimer::singleShot(200, [&g] { g.open = true; });
    } else if (closed && dialog && dialog->isVisible()) {
      shownagain = true;
    }
  });
  driver.start();
  s.click("dobtn");
  g.open = true;
  QVERIFY(closed);
  QVERIFY(!shownagain);
  QVERIFY(s.dialogs.questions.empty());
  QCOMPARE(s.dialogs.ended, 0);
  QCOMPARE(std::vector<uint16_t>(s.g().map->tilemap.begin(), s.g().map->tilemap.end()), before);
}

void closingtest::closingduringtheclassicquestion() {
  // The save asks before a classic map of another size is written; nothing
  // waits for that box either: closing meanwhile asks, and "Да" answers the
  // save's question No, so that nothing is written, and ends the program.
  session s;
  s.open();
  s.dialogs.realquestions = true;
  s.paste("inpxsiz", u("100"));
  s.click("dobtn");
  s.click("chkqc");
  int step = 0;
  bool answeredwhileopen = false, notmodal = false, stuck = false;
  QElapsedTimer since;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* classic = s.form->findChild<QMessageBox*>(QStringLiteral("classicquestion"));
    if (step == 0 && classic && classic->isVisible()) {
      // Not modal: the window manager's close reaches the window.
      notmodal = QApplication::activeModalWidget() == nullptr;
      s.form->close();
      step = 1;
    } else if (step == 1 && question(*s.form)) {
      answeredwhileopen = classic && classic->isVisible();
      question(*s.form)->button(QMessageBox::Yes)->click();
      since.start();
      step = 2;
    } else if (step == 2 && classic && classic->isVisible() && since.elapsed() > 2000) {
      // Left open, the save would wait for ever: answered here, and failed below.
      stuck = true;
      classic->reject();
    }
  });
  driver.start();
  s.click("btnsave");
  driver.stop();
  QCOMPARE(step, 2);
  QVERIFY(answeredwhileopen);
  QVERIFY(notmodal);
  QVERIFY(!stuck);
  QCOMPARE(s.dialogs.ended, 1);
  QVERIFY(!fs::exists("maps/Random.wrl"));
  QTRY_COMPARE_WITH_TIMEOUT(shownwindows(), QStringList(), 1000);
  // The window went back to staying on top.
  QVERIFY(s.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

int main(int argc, char** argv) { return kvtest::runuitest<closingtest>(argc, argv); }

#include "closing_test.moc"
