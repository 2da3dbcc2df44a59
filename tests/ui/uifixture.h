// The fixture of the window's and the map view's tests: a working folder
// with small map types, the real window, and its message boxes and the
// view's questions answered without a click.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "authoring/pngimage.h"
#include "catalogue/typefiles.h"
#include "testsupport.h"
#include "ui/formrnd.h"
#include "ui/longwork.h"
#include "ui/mapview.h"

namespace kvtest {

namespace fs = std::filesystem;

inline QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Types text key by key; QTest::keyClicks takes Latin-1 only.
inline void typetext(QWidget* w, const QString& keys) {
  for (QChar c : keys) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A description file and the files it names: a small map type that generates,
// changed by adjust (when given) before it is written.
inline void writemaptype(const std::string& file, const std::string& name,
                         const std::function<void(kv::mapsdbtyp&)>& adjust = {}) {
  kv::mapsdbtyp t;
  t.name = cp(name);
  for (int i = 0; i < 8; ++i) t.minicolors[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
  for (size_t i = 0; i < t.palette.size(); ++i) t.palette[i] = static_cast<uint8_t>((i * 37) & 0xFF);
  t.landfirst = 1;
  t.landrange = 4;
  t.waterfirst = 10;
  t.waterrange = 2;
  t.tilecount = 32;
  t.landrulecount = 1;
  t.landmask[0] = 255;
  t.landresult[0] = kv::land;
  t.shorerulecount = 1;
  t.shoreclass[0] = kv::shore;
  t.shorenear[0] = kv::land;
  t.shoremask[0] = 255;
  t.shoretile[0] = 20;
  t.obstacles = {{1, 1, {30}}};
  t.obstaclecount = 1;
  t.blocksfile = "blocks.bmp";
  t.passfile = "pass.dat";
  if (adjust) adjust(t);
  kv::writemaptype("maps\\", file.substr(0, file.find('.')), t);
}

// A mask picture: white inside light, black elsewhere.
inline void writemask(const char* file, int width, int height, QRect light) {
  kv::rgbaimage picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t v = light.contains(x, y) ? 255 : 0;
      picture.rgba.insert(picture.rgba.end(), {v, v, v, 255});
    }
  kv::writepng(file, picture);
}

// Whether the preview bitmap is there.
inline bool previewexists() { return fs::exists("maps/randomizer/tmpminimap.bmp"); }

// The map view's questions answered without dialogs.
class testviewdialogs : public kv::viewdialogs {
 public:
  QString picturename = QStringLiteral("view.png");
  QString mapname;
  int tilesize = 8;
  std::vector<QString> errors;
  int picturesasked = 0;
  std::vector<QString> openedfolders;
  // What the dialogs were given: the maps folder, the name suggested.
  QString mapsfolder;
  QString suggested;
  QString savepicturename(QWidget*, const QString& folder, const QString& name) override {
    ++picturesasked;
    mapsfolder = folder;
    suggested = name;
    return picturename;
  }
  QString openmapname(QWidget*, const QString& folder) override {
    mapsfolder = folder;
    return mapname;
  }
  int picturetilesize(QWidget*, int, int32_t, int32_t) override { return tilesize; }
  void openfolder(QWidget*, const QString& path) override { openedfolders.push_back(path); }
  void showerror(QWidget*, const QString& message) override { errors.push_back(message); }
};

// Message boxes answered without a click, and the end of the program recorded.
class testdialogs : public kv::formdialogs {
 public:
  struct question {
    QString caption;
    QString text;
    bool stayontop = true;
  };
  std::vector<QString> errors;
  std::vector<question> questions;
  bool answer = false;
  int ended = 0;

  void showerror(QWidget*, const QString& message) override { errors.push_back(message); }
  bool askyesno(QWidget* window, const QString& caption, const QString& text) override {
    bool top = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWindow* handle = window->windowHandle()) {
      top = top || handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    questions.push_back({caption, text, top});
    return answer;
  }
  // The question asked without waiting (closing during work): answered at
  // once with answer, or, with realquestions, the real box left open for the
  // test to answer.
  bool realquestions = false;
  void asklater(QWidget* window, const QString& caption, const QString& text, std::function<void(bool)> answered,
                const char* name, bool modal) override {
    bool top = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (QWindow* handle = window->windowHandle()) top = top || handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    questions.push_back({caption, text, top});
    if (realquestions) {
      kv::formdialogs::asklater(window, caption, text, std::move(answered), name, modal);
    } else {
      answered(answer);
    }
  }
  void endprogram() override { ++ended; }
  QString maskfile;  // the answer to the mask picture's file dialog
  int masksasked = 0;
  QString maskfolder;  // the maps folder it was given
  QString maskfilename(QWidget*, const QString& mapsfolder) override {
    ++masksasked;
    maskfolder = mapsfolder;
    return maskfile;
  }
  testviewdialogs view;
  kv::viewdialogs& forview() override { return view; }
};

// One working folder with maps\randomizer and temp, the dialogs and the window.
struct session {
  kvtest::workfolder folder;
  testdialogs dialogs;
  std::unique_ptr<kv::Trndfrm> form;

  // withtypes: two small test types; bundled: the bundled types, with tile sheets.
  explicit session(bool withtypes = true, bool bundled = false) {
    fs::create_directories("maps/randomizer");
    fs::create_directories("temp");
    if (bundled) {
      fs::copy(KV_SOURCE_DIR "/data/maps", "maps", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    } else if (withtypes) {
      writemaptype("a.nfo", "Тестовый");
      writemaptype("b.nfo", "Второй");
    }
  }
  void open() {
    form = std::make_unique<kv::Trndfrm>(dialogs);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  template <class W>
  W* find(const char* name) {
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
  QScrollBar* bar(const char* name) { return find<QScrollBar>(name); }
  void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  QString label(const char* name) { return find<QLabel>(name)->text(); }
  // Chooses list position position of the map-type list, as a click does.
  void choosetype(int position) {
    find<QComboBox>("typebox")->setCurrentIndex(position);
    form->typechosen();
  }
  kv::genstate& g() { return form->state(); }
  // Replaces the whole text of an edit by typing it.
  void type(const char* name, const QString& keys) {
    QLineEdit* e = edit(name);
    e->setFocus();
    e->selectAll();
    if (keys.isEmpty()) {
      QTest::keyClick(e, Qt::Key_Backspace);
    } else {
      typetext(e, keys);
    }
  }
  // Replaces the whole text of an edit at once, as pasting does.
  void paste(const char* name, const QString& value) {
    QLineEdit* e = edit(name);
    e->selectAll();
    e->insert(value);
  }
  QImage preview() { return find<QLabel>("Image1")->pixmap().toImage(); }
  // Clicks the button and presses "Отменить" in the progress dialog of the
  // work it starts as soon as the dialog shows.
  void clickandcancel(const char* name) {
    form->work().dialogdelayms = 0;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QProgressDialog* dialog = form->work().dialog();
      if (dialog && dialog->isVisible() && !dialog->wasCanceled())
        if (QPushButton* cancel = dialog->findChild<QPushButton*>()) cancel->click();
    });
    watcher.start();
    click(name);
  }
};

// Answers the first modal dialog of type D (a QDialog; named name, when
// given) that opens while this lives: answer gets it as it waits in its
// exec(). A dialog answer leaves open (a check in it failed) is cancelled,
// so that the test goes on to report it.
template <class D>
class answermodal {
 public:
  explicit answermodal(std::function<void(D*)> answer, const char* name = nullptr) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, answer, name] {
      auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
      if (!d || (name && d->objectName() != QLatin1String(name))) return;
      timer_.stop();
      answered_ = true;
      answer(d);
      if (d->isVisible()) d->reject();
    });
    timer_.start();
  }
  bool answered() const { return answered_; }

 private:
  QTimer timer_;
  bool answered_ = false;
};

// Triggers the action named name of the preview's context menu.
inline void previewmenuaction(kv::Trndfrm& form, const char* name) {
  QTimer::singleShot(0, [name] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    menu->close();
    if (action) action->trigger();
  });
  emit form.findChild<QLabel*>(QStringLiteral("Image1"))->customContextMenuRequested(QPoint(10, 10));
}

// The offscreen platform cannot raise windows and says so for every window
// shown; the test's own messages still reach QtTest's handler.
inline QtMessageHandler previoushandler = nullptr;

inline void dropraisewarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (previoushandler) {
    previoushandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

// After QtTest's own handler is in place: call from initTestCase.
inline void quietraisewarnings() { previoushandler = qInstallMessageHandler(dropraisewarning); }

// Runs test class T on the offscreen platform (unless another is named),
// the application set up as the program sets it up.
template <class T>
int runuitest(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kv::setupapplication();
  T test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace kvtest
