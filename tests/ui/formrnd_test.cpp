// The window driven as the user drives it: typed keys, clicks and list choices
// on the real Trndfrm, in a temporary working folder of its own.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QImageReader>
#include <QListView>
#include <QMenu>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <array>
#include <fstream>
#include <optional>
#include <set>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mapcommands.h"
#include "app/maskfile.h"
#include "authoring/tileset.h"
#include "catalogue/typefiles.h"
#include "output/bitmap.h"
#include "output/presets.h"
#include "output/commands.h"
#include "output/render.h"
#include "output/tilesheet.h"
#include "platform/text.h"
#include "testsupport.h"
#include "ui/extrasdialog.h"
#include "ui/filedialogs.h"
#include "ui/formrnd.h"
#include "ui/longwork.h"
#include "ui/mapview.h"
#include "uifixture.h"

namespace fs = std::filesystem;
using kvtest::cp;
using kvtest::previewexists;
using kvtest::putu32;
using kvtest::session;
using kvtest::testdialogs;
using kvtest::typetext;
using kvtest::u;
using kvtest::writefile;
using kvtest::writemaptype;

namespace {

// Values go in the order of the preset file: width, height, islands, lakes, island size, lake
// size, objects, seed. The path is relative, so a session or work folder has to exist first, and a
// preset meant for the list at start-up must be written before open().
void writepreset(const std::string& name, std::initializer_list<int32_t> values) {
  std::string bytes;
  // The cast keeps the bits of a negative value: -7 goes out as 0xFFFFFFF9.
  for (int32_t v : values) putu32(bytes, static_cast<uint32_t>(v));
  writefile("maps/randomizer/" + name + ".sav", bytes);
}

// Gives the member of genstate behind a field, for use as s.g().*settingof(name). A name not in
// the chain falls through to the seed, so a misspelt field would be compared with the seed rather
// than reported.
int32_t kv::genstate::*settingof(const QString& edit) {
  if (edit == "inpinum") return &kv::genstate::islandcount;
  if (edit == "inplnum") return &kv::genstate::lakecount;
  if (edit == "inpmnum") return &kv::genstate::objectcount;
  if (edit == "inpisiz") return &kv::genstate::islandsize;
  if (edit == "inplsiz") return &kv::genstate::lakesize;
  if (edit == "inpxsiz") return &kv::genstate::mapwidth;
  if (edit == "inpysiz") return &kv::genstate::mapheight;
  return &kv::genstate::seed;
}

// Swaps the first three letters: "inpinum" gives "scrinum". The five count and size fields have
// such a bar; the map's width, height and seed have none.
QString barof(const QString& edit) { return QStringLiteral("scr") + edit.mid(3); }

}  // namespace

// Qt Test runs the private slots in this order and feeds a test from the slot of the same name
// ending in _data, once per row. Tests that touch files work in a folder of their own, so none
// relies on what another left; files that the start-up should find are written before open(). A
// plain session brings two map types, session s(false) brings none. Some definitions stand after
// main(), which changes nothing, as the class is declared in full here.
class formrndtest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void startupdefaults();
  void layout_data();
  void layout();
  void taborder();
  void countpairs_data();
  void countpairs();
  void draggingabar();
  void sizesandseedunclamped_data();
  void sizesandseedunclamped();
  void formatandpacking();
  void maptypechoice();
  void madetypeloadsandgenerates();
  void namesareWindows1251();
  void redothendo();
  void nomaptypesnopresets();
  void savedeletesthepreview();
  void previewstretched();
  void classicsizequestion();
  void presetsselectandload();
  void presetclamping_data();
  void presetclamping();
  void presetsave();
  void presetdelete();
  void typedpresetnameloadsnothing();
  void startuperror();
  void startoutsideaworkspace();
  void closing();
  void closingduringwork();
  void realmessageboxes();
  void largestpreview();
  void largemapinthewindow();
  void typedmatchselectsnothing_data();
  void typedmatchselectsnothing();
  void leavingthefieldaftersave();
  void startuperrorleavesnoselection_data();
  void startuperrorleavesnoselection();
  void editshavenolengthlimit();
  void widestvaluesshowwhole();
  void overlappingeditsshowtheirtext();
  void generationkeepstheloopanswering();
  void savenote();
  void extrasdialog();
  void filedialogsinrussian();
  void filedialogsstartinthemapsfolder();
  void foldernotewithoutafilemanager();
};

void formrndtest::initTestCase() { kvtest::quietraisewarnings(); }

void formrndtest::startupdefaults() {
  session s;
  // All eight values differ from the window's defaults, so the checks below also show that a
  // listed preset is not loaded by itself.
  writepreset("First", {100, 80, 30, 10, 12, 5, 200, -7});
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.form->windowTitle(), u("Рандомайзер"));
  QCOMPARE(QApplication::applicationName(), u("Korvane map Randomizer"));
  QCOMPARE(s.form->size(), QSize(767, 185));
  QCOMPARE(s.form->minimumSize(), QSize(767, 185));
  QCOMPARE(s.form->maximumSize(), QSize(767, 185));
  QVERIFY(s.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QCOMPARE(s.form->windowType(), Qt::Tool);
  QVERIFY(!s.form->windowFlags().testFlag(Qt::WindowCloseButtonHint));

  struct pairdefault {
    const char* edit;
    int32_t value;
    int upper;
  };
  // The bar's upper end is 1000 for the objects and 200 for the other four. Field, bar and setting
  // have to agree from the start, since a change of the field or the bar is carried to the other
  // two.
  for (const pairdefault& p : {pairdefault{"inpinum", 24, 200}, pairdefault{"inplnum", 12, 200},
                               pairdefault{"inpmnum", 100, 1000}, pairdefault{"inpisiz", 10, 200},
                               pairdefault{"inplsiz", 4, 200}}) {
    QCOMPARE(s.edit(p.edit)->text(), QString::number(p.value));
    QScrollBar* bar = s.bar(barof(p.edit).toLatin1().constData());
    QCOMPARE(bar->value(), p.value);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), p.upper);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(s.g().*settingof(p.edit), p.value);
  }
  QCOMPARE(s.edit("inpxsiz")->text(), u("112"));
  QCOMPARE(s.edit("inpysiz")->text(), u("112"));
  QCOMPARE(s.edit("inprndnum")->text(), u("0"));
  QCOMPARE(s.edit("inpmapn")->text(), u("Random"));
  QCOMPARE(s.g().mapwidth, 112);
  QCOMPARE(s.g().mapheight, 112);
  QCOMPARE(s.g().seed, 0);
  QCOMPARE(s.g().mapname, kv::text("Random"));
  QCOMPARE(s.g().mapsdir, kv::text("maps\\"));
  QCOMPARE(s.g().workdir, kv::text("temp"));
  QVERIFY(s.find<QRadioButton>("chkkva")->isChecked());
  QVERIFY(!s.find<QRadioButton>("chkqc")->isChecked());
  QVERIFY(s.find<QRadioButton>("rb2cp")->isChecked());
  QVERIFY(s.find<QGroupBox>("Group6")->isEnabled());
  // 0 stands for the choices checked above: KorvaneA as the format and the compact packing.
  QCOMPARE(int(s.g().outformat), 0);
  QCOMPARE(int(s.g().packmode), 0);
  QCOMPARE(int(s.g().maptype), 0);
  QCOMPARE(s.g().presetindex, 0);

  QComboBox* typebox = s.find<QComboBox>("typebox");
  QVERIFY(!typebox->isEditable());
  QCOMPARE(typebox->count(), 2);
  QCOMPARE(typebox->currentText(), u("Тестовый"));
  QCOMPARE(kv::maptypecount(s.g()), 2);
  QComboBox* savbox = s.find<QComboBox>("savbox");
  QVERIFY(savbox->isEditable());
  QCOMPARE(savbox->count(), 1);
  QCOMPARE(savbox->currentText(), u("First"));
  // The first preset shows without a selection event: the labels stay.
  QCOMPARE(s.label("lblnm"), u("Имя"));
  QCOMPARE(s.label("lblx"), u("X"));
  QCOMPARE(s.label("lbly"), u("Y"));
  QVERIFY(s.find<QLabel>("Image1")->pixmap().isNull());

  // A picture of the window as the tests see it, next to the smoke test's screenshot.
  s.click("dobtn");
  QVERIFY(s.form->grab().save(QString::fromUtf8(KV_BIN_DIR "/../ui-window.png")));
}

void formrndtest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");  // an empty size: a label sized by its text
  QTest::addColumn<QString>("caption");
  struct row {
    const char* name;
    const char* parent;
    int x, y, w, h;
    const char* caption;
  };
  // Positions count from the parent's corner. The edits of the count rows are 21 high but stand 16
  // apart, so neighbours share 5 pixels: inpinum covers 80 to 100 and inplnum starts at 96.
  // overlappingeditsshowtheirtext checks which of them is drawn on top.
  const row rows[] = {
      {"Group2", "rndfrm", 2, 0, 161, 111, "Тип карты"},
      {"typebox", "Group2", 4, 18, 153, 19, ""},
      {"Group1", "Group2", 4, 42, 153, 57, "Формат"},
      {"chkkva", "Group1", 8, 16, 113, 17, "KorvaneA"},
      {"chkqc", "Group1", 8, 34, 113, 17, "QorClassic"},
      {"Group4", "rndfrm", 2, 112, 161, 73, "Загрузить/Сохранить"},
      {"savbox", "Group4", 4, 16, 153, 21, ""},
      {"lblnm", "Group4", 4, 40, 0, 0, "Имя"},
      {"lblx", "Group4", 4, 56, 0, 0, "X"},
      {"lbly", "Group4", 44, 56, 0, 0, "Y"},
      {"btnld", "Group4", 88, 54, 33, 14, "Загр"},
      {"btnsv", "Group4", 122, 54, 33, 14, "Сохр"},
      {"Group5", "rndfrm", 169, 0, 472, 185, "Настройки"},
      {"text2", "Group5", 4, 17, 0, 0, "Имя:"},
      {"inpmapn", "Group5", 4, 32, 211, 21, "Random"},
      {"inpxsiz", "Group5", 4, 58, 33, 21, "112"},
      {"Label6", "Group5", 40, 60, 0, 0, "Размер по X"},
      {"inpysiz", "Group5", 112, 58, 33, 21, "112"},
      {"Label7", "Group5", 150, 60, 0, 0, "Размер по Y"},
      {"inpinum", "Group5", 4, 80, 33, 21, "24"},
      {"scrinum", "Group5", 40, 80, 328, 17, ""},
      {"Label1", "Group5", 371, 82, 0, 0, "Кол-во островков"},
      {"inplnum", "Group5", 4, 96, 33, 21, "12"},
      {"scrlnum", "Group5", 40, 96, 328, 17, ""},
      {"Label2", "Group5", 371, 98, 0, 0, "Кол-во озёр"},
      {"inpmnum", "Group5", 4, 112, 33, 21, "100"},
      {"scrmnum", "Group5", 40, 112, 328, 17, ""},
      {"Label5", "Group5", 371, 114, 0, 0, "Кол-во объектов"},
      {"inpisiz", "Group5", 4, 128, 33, 21, "10"},
      {"scrisiz", "Group5", 40, 128, 328, 17, ""},
      {"Label3", "Group5", 371, 130, 0, 0, "Размер ост-в"},
      {"inplsiz", "Group5", 4, 144, 33, 21, "4"},
      {"scrlsiz", "Group5", 40, 144, 328, 17, ""},
      {"Label4", "Group5", 371, 146, 0, 0, "Размер озёр"},
      {"Label8", "Group5", 56, 166, 0, 0, "#"},
      {"inprndnum", "Group5", 64, 164, 289, 21, "0"},
      {"dobtn", "Group5", 360, 164, 65, 17, "Сделать!"},
      {"Group6", "Group5", 225, 10, 138, 63, "Режим генерации"},
      {"rb2cp", "Group6", 3, 13, 130, 16, "Компактный формат"},
      {"rb2fl", "Group6", 3, 28, 130, 16, "Полный формат"},
      {"rb2of", "Group6", 3, 43, 130, 16, "Открытый формат"},
      {"Group3", "rndfrm", 641, 0, 121, 185, " "},
      {"Image1", "Group3", 4, 8, 112, 112, ""},
      {"btnredo", "Group3", 4, 120, 113, 17, "Переделать"},
      {"btnsave", "Group3", 4, 140, 113, 17, "Сохранить"},
      {"btnclose", "Group3", 4, 160, 113, 17, "Закрыть"},
  };
  for (const row& r : rows) {
    QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent)
                          << QRect(r.x, r.y, r.w, r.h) << QString::fromUtf8(r.caption);
  }
}

void formrndtest::layout() {
  QFETCH(QString, name);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  session s(false);
  s.open();
  QWidget* w = s.form->findChild<QWidget*>(name);
  QVERIFY(w);
  QCOMPARE(w->parentWidget()->objectName(), parent);
  // QRect::isEmpty() is true for the 0 x 0 of the text-sized labels, whose extent depends on the
  // font, so their position alone is compared.
  if (geometry.isEmpty()) {
    QCOMPARE(w->pos(), geometry.topLeft());
  } else {
    QCOMPARE(w->geometry(), geometry);
  }
  // Stays a null string for a control that is none of these kinds, such as a scroll bar or a combo
  // box; QString counts null and empty as equal, so such rows carry an empty caption.
  QString shown;
  if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
  QCOMPARE(shown, caption);
  // Every caption fits into its control and every label into its group.
  const QFontMetrics metrics(w->font());
  if (auto* b = qobject_cast<QPushButton*>(w)) QVERIFY(metrics.horizontalAdvance(b->text()) + 4 <= b->width());
  if (auto* r = qobject_cast<QRadioButton*>(w)) {
    // The caption of a radio button starts after the round indicator and a gap, both asked from
    // the style, as they differ between styles.
    const int indicator = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r) +
                          r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
    QVERIFY2(indicator + metrics.horizontalAdvance(r->text()) <= r->width(),
             qPrintable(QString::number(indicator + metrics.horizontalAdvance(r->text()))));
  }
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
    // right() is x + width - 1, so the label ends before the parent's last column, where the frame
    // is drawn.
    QVERIFY(l->geometry().right() < l->parentWidget()->width() - 1);
  }
  // No caption crosses its group's frame: the frame runs through the middle
  // of the group's own caption, and what stands in the group starts below it.
  if (auto* g = qobject_cast<QGroupBox*>(w->parentWidget());
      g && (qobject_cast<QLabel*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QGroupBox*>(w))) {
    // With a title font 14 pixels high the frame runs at y = 7, so the text of a control has to
    // start at 8 or further down.
    const int frametop = QFontMetrics(g->font()).height() / 2;
    int textwidth = metrics.horizontalAdvance(caption);
    if (auto* r = qobject_cast<QRadioButton*>(w))
      textwidth += r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r) +
                   r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
    if (qobject_cast<QGroupBox*>(w)) textwidth = 0;  // its caption sits on its own frame
    // Text is centred in the control's height: at y = 13, 16 high, with a 14-pixel font it starts
    // at 13 + 1 = 14. A nested group counts from its own top edge instead.
    const int top = w->y() + (qobject_cast<QGroupBox*>(w) ? 0 : (w->height() - metrics.height()) / 2);
    QVERIFY2(top > frametop, qPrintable(QStringLiteral("top %1, frame %2").arg(top).arg(frametop)));
    QVERIFY2(w->x() + textwidth < g->width() - 1, qPrintable(QString::number(w->x() + textwidth)));
  }
}

void formrndtest::taborder() {
  session s(false);
  s.open();
  const char* expected[] = {"typebox", "chkkva",  "chkqc",   "btnredo",   "btnsave", "btnclose",
                            "inpmapn", "inpinum", "inplnum", "inpmnum",   "inpisiz", "inplsiz",
                            "scrinum", "scrlnum", "scrmnum", "scrisiz",   "scrlsiz", "inpxsiz",
                            "inpysiz", "inprndnum", "dobtn", "rb2cp",     "rb2fl",   "rb2of",
                            "savbox",  "btnld",   "btnsv"};
  QWidget* w = s.find<QWidget>("typebox");
  for (size_t i = 1; i < std::size(expected); ++i) {
    // The chain also links group boxes, labels and unnamed inner widgets, which are passed over.
    // It is a ring, so the loop ends at the latest when it comes round to typebox again, and the
    // comparison then fails.
    do {
      w = w->nextInFocusChain();
    } while (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty());
    QCOMPARE(w->objectName(), QString::fromLatin1(expected[i]));
  }
}

// The rows show one rule from several sides. When the input moves the bar, the bar's value, held
// within its range, goes back into setting and edit; when the bar stays where it is, the setting
// takes the number as read and the edit keeps the text as typed.
void formrndtest::countpairs_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("before");  // pasted first; empty: the start-up value
  QTest::addColumn<bool>("typed");      // typed key by key, otherwise pasted at once
  QTest::addColumn<QString>("input");
  QTest::addColumn<int>("setting");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("bar");

  // The keys arrive one by one: 2 and 25 move the bar to those values, 250 moves it to its end at
  // 200, and that is written back.
  QTest::newRow("islands 250 clamped") << "inpinum" << "" << true << "250" << 200 << "200" << 200;
  QTest::newRow("objects 1500 clamped") << "inpmnum" << "" << true << "1500" << 1000 << "1000" << 1000;
  QTest::newRow("objects 1000 kept") << "inpmnum" << "" << true << "1000" << 1000 << "1000" << 1000;
  QTest::newRow("lakes 201 clamped") << "inplnum" << "" << false << "201" << 200 << "200" << 200;
  QTest::newRow("lake size within") << "inplsiz" << "" << true << "37" << 37 << "37" << 37;
  // After 3 and 30 the bar is at 30; a, b and c leave the number at 30, the bar does not move and
  // the letters stay.
  QTest::newRow("letters after digits typed") << "inpisiz" << "" << true << "30abc" << 30 << "30abc" << 30;
  // At once, the same text moves the bar from 10 to 30, and the edit is rewritten from the bar
  // without the letters.
  QTest::newRow("letters after digits pasted") << "inpisiz" << "" << false << "30abc" << 30 << "30" << 30;
  // A $ marks hexadecimal: 1A is 1 * 16 + 10 = 26. The bar moves from 24, so the edit shows the
  // number in decimal.
  QTest::newRow("hexadecimal") << "inpinum" << "" << false << "$1A" << 26 << "26" << 26;
  // Empty reads as 0. From 24 that moves the bar and 0 is written into the edit; in the next row
  // the bar is at 0 already and the edit stays empty.
  QTest::newRow("emptied") << "inpinum" << "" << true << "" << 0 << "0" << 0;
  QTest::newRow("emptied at 0") << "inplnum" << "0" << true << "" << 0 << "" << 0;
  QTest::newRow("negative, bar moves") << "inplnum" << "" << false << "-5" << 0 << "0" << 0;
  // The bar cannot go below 0, so with the bar at 0 nothing moves and -5 reaches the setting
  // unclamped. From 12, as in the row above, the move to 0 clamps it.
  QTest::newRow("negative, bar at 0") << "inplnum" << "0" << true << "-5" << -5 << "-5" << 0;
  QTest::newRow("negative objects, bar at 0") << "inpmnum" << "0" << false << "-120" << -120 << "-120" << 0;
}

void formrndtest::countpairs() {
  QFETCH(QString, edit);
  QFETCH(QString, before);
  QFETCH(bool, typed);
  QFETCH(QString, input);
  QFETCH(int, setting);
  QFETCH(QString, shown);
  QFETCH(int, bar);
  session s(false);
  s.open();
  const QByteArray name = edit.toLatin1();
  // Puts the bar at a known place first, since the outcome depends on whether the input moves it.
  if (!before.isEmpty()) s.paste(name.constData(), before);
  if (typed) {
    s.type(name.constData(), input);
  } else {
    s.paste(name.constData(), input);
  }
  QCOMPARE(s.g().*settingof(edit), setting);
  QCOMPARE(s.edit(name.constData())->text(), shown);
  QCOMPARE(s.bar(barof(edit).toLatin1().constData())->value(), bar);
}

void formrndtest::draggingabar() {
  session s(false);
  s.open();
  QScrollBar* bar = s.bar("scrlnum");
  // QScrollBar's own initStyleOption() is protected, so the option is filled here. The place of
  // the handle follows from range, position and page step; a field left out could put the press
  // beside the handle, which pages the bar instead of dragging it.
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  const QRect handle =
      bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  QPoint at = handle.center();
  QTest::mousePress(bar, Qt::LeftButton, {}, at);
  int seen = 0;
  int last = bar->value();
  for (int step = 0; step < 6; ++step) {
    at += QPoint(25, 0);
    // During a drag a move has no button of its own but the left one is held: NoButton for the
    // event, LeftButton for the state.
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The setting and the edit follow the bar at every step.
    QCOMPARE(s.g().lakecount, bar->value());
    QCOMPARE(s.edit("inplnum")->text(), QString::number(bar->value()));
    if (bar->value() != last) ++seen;
    last = bar->value();
  }
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
  // One of the six moves may leave the value as it was; a bar that jumped once at the end would
  // fail here.
  QVERIFY(seen >= 5);
  QVERIFY(s.g().lakecount > 12);

  // Keys move it too, one step at a time.
  bar->setFocus();
  const int before = bar->value();
  QTest::keyClick(bar, Qt::Key_Left);
  QCOMPARE(s.g().lakecount, before - 1);
  QCOMPARE(s.edit("inplnum")->text(), QString::number(before - 1));
}

// These three fields have no bar: nothing clamps the number and nothing rewrites the text. A size
// out of range is refused later, when a map is asked for, as previewstretched shows for width 0.
void formrndtest::sizesandseedunclamped_data() {
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("input");
  QTest::addColumn<int>("value");
  QTest::newRow("width 0") << "inpxsiz" << "0" << 0;
  QTest::newRow("width negative") << "inpxsiz" << "-5" << -5;
  QTest::newRow("width large") << "inpxsiz" << "5000" << 5000;
  QTest::newRow("height trailing letters") << "inpysiz" << "12x" << 12;
  // Trailing letters are dropped together with the minus here: -12x is read as 12, while -5 above
  // is read as -5.
  QTest::newRow("height negative trailing letters") << "inpysiz" << "-12x" << 12;
  QTest::newRow("height emptied") << "inpysiz" << "" << 0;
  // Written as a difference because 2147483648 does not fit an int, so the literal with a minus
  // before it would have a wider type.
  QTest::newRow("seed negative") << "inprndnum" << "-2147483648" << int(-2147483647 - 1);
  QTest::newRow("seed hexadecimal") << "inprndnum" << "0x10" << 16;
}

void formrndtest::sizesandseedunclamped() {
  QFETCH(QString, edit);
  QFETCH(QString, input);
  QFETCH(int, value);
  session s(false);
  s.open();
  const QByteArray name = edit.toLatin1();
  s.type(name.constData(), input);
  QCOMPARE(s.g().*settingof(edit), value);
  QCOMPARE(s.edit(name.constData())->text(), input);
}

// Switching to QorClassic greys out the packing choices but keeps the one made, so that switching
// back finds it again.
void formrndtest::formatandpacking() {
  session s(false);
  s.open();
  s.click("rb2of");
  QCOMPARE(int(s.g().packmode), 2);
  s.click("chkqc");
  QCOMPARE(int(s.g().outformat), 1);
  QVERIFY(!s.find<QRadioButton>("chkkva")->isChecked());
  for (const char* name : {"Group6", "rb2cp", "rb2fl", "rb2of"}) QVERIFY(!s.find<QWidget>(name)->isEnabled());
  // A greyed-out choice takes no click.
  s.click("rb2fl");
  QCOMPARE(int(s.g().packmode), 2);
  s.click("chkkva");
  QCOMPARE(int(s.g().outformat), 0);
  QVERIFY(!s.find<QRadioButton>("chkqc")->isChecked());
  for (const char* name : {"Group6", "rb2cp", "rb2fl", "rb2of"}) QVERIFY(s.find<QWidget>(name)->isEnabled());
  QVERIFY(s.find<QRadioButton>("rb2of")->isChecked());
  QCOMPARE(int(s.g().packmode), 2);
  s.click("rb2fl");
  QCOMPARE(int(s.g().packmode), 1);
  s.click("rb2cp");
  QCOMPARE(int(s.g().packmode), 0);
}

void formrndtest::maptypechoice() {
  session s;
  s.open();
  QComboBox* typebox = s.find<QComboBox>("typebox");
  // A selection made by the program raises nothing.
  typebox->setCurrentIndex(1);
  // setCurrentIndex() emits currentIndexChanged but not activated, which Qt keeps for the user's
  // choice; the setting staying 0 shows that the window does not act on the former.
  QCOMPARE(int(s.g().maptype), 0);
  typebox->setCurrentIndex(0);
  // The user's choice does.
  typebox->setFocus();
  QTest::keyClick(typebox, Qt::Key_Down);
  QCOMPARE(typebox->currentText(), u("Второй"));
  QCOMPARE(int(s.g().maptype), 1);
  QTest::keyClick(typebox, Qt::Key_Up);
  QCOMPARE(int(s.g().maptype), 0);
}

// A type made as kvrand make-type makes it, from the template as it stands.
void formrndtest::madetypeloadsandgenerates() {
  session s(false);
  const std::string description = kv::templatedescription();
  // The description is read back from bytes, so template, reader, planner and window are tested as
  // one chain: what the first produces, the last has to load.
  const kv::tilesetdesc d =
      kv::readtilesetdesc(std::vector<uint8_t>(description.begin(), description.end()), "mine.txt");
  kv::writeplannedfiles("maps\\", kv::plantileset(d, kv::templatergba(), kv::templatewidth, kv::templateheight));
  s.open();
  QComboBox* typebox = s.find<QComboBox>("typebox");
  QCOMPARE(typebox->count(), 1);
  QCOMPARE(typebox->currentText(), u("Мой_тип"));
  s.click("dobtn");
  QVERIFY(s.dialogs.errors.empty());
  QVERIFY(previewexists());
}

void formrndtest::namesareWindows1251() {
  session s(false);
  s.open();
  s.type("inpmapn", u("Карта №1"));
  // cp() gives the Windows-1251 bytes of its text, the form in which the setting holds the name; №
  // has a place in that code page.
  QCOMPARE(s.g().mapname, cp("Карта №1"));
  // Characters Windows-1251 cannot hold cannot be typed.
  typetext(s.edit("inpmapn"), u("ā中"));
  QCOMPARE(s.edit("inpmapn")->text(), u("Карта №1"));
  QCOMPARE(s.g().mapname, cp("Карта №1"));
  QLineEdit* presetedit = s.find<QComboBox>("savbox")->lineEdit();
  presetedit->setFocus();
  typetext(presetedit, u("Ё中"));
  // Of the two characters the Ё is kept and the other is dropped, so the limit holds for the
  // editable box too.
  QCOMPARE(presetedit->text(), u("Ё"));
}

// "Переделать" draws a new seed, writes it into the field and makes the map; "Сделать!" takes the
// seed from the field. So a map made by the first can be made again by the second, down to the
// last byte of the preview file.
void formrndtest::redothendo() {
  session s;
  s.open();
  s.click("btnredo");
  QVERIFY(s.dialogs.errors.empty());
  const QString first = s.edit("inprndnum")->text();
  QCOMPARE(first, QString::fromStdString(kv::numtext(s.g().seed)));
  QVERIFY(previewexists());
  QVERIFY(!s.preview().isNull());
  QCOMPARE(s.preview().size(), QSize(112, 112));

  s.click("btnredo");
  const QString second = s.edit("inprndnum")->text();
  QVERIFY(second != first);
  QCOMPARE(second, QString::fromStdString(kv::numtext(s.g().seed)));
  const QImage shown = s.preview();
  const std::vector<uint8_t> bitmap = kvtest::readfile("maps/randomizer/tmpminimap.bmp");

  s.click("dobtn");
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.preview(), shown);
  QVERIFY(kvtest::readfile("maps/randomizer/tmpminimap.bmp") == bitmap);
  QVERIFY(fs::is_empty("temp"));

  // The seed typed in again later gives the same map.
  s.type("inprndnum", u("0"));
  // A map of seed 0 comes between, so that the equal picture at the end is a new result and not
  // the old one left standing.
  s.click("dobtn");
  s.type("inprndnum", second);
  s.click("dobtn");
  QCOMPARE(s.preview(), shown);
}

// What the window does with empty lists: it starts without an error, refuses to generate or save,
// and still answers "Загр".
void formrndtest::nomaptypesnopresets() {
  session s(false);
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.find<QComboBox>("typebox")->count(), 0);
  QCOMPARE(s.find<QComboBox>("savbox")->count(), 0);
  QCOMPARE(s.find<QComboBox>("savbox")->currentText(), QString());
  QCOMPARE(s.g().mapwidth, 112);
  QCOMPARE(s.g().islandcount, 24);
  // Generating says that there is no map type, and shows nothing.
  for (const char* command : {"dobtn", "btnredo"}) {
    // Cleared per round, so that one error is counted for each of the two commands.
    s.dialogs.errors.clear();
    s.click(command);
    QCOMPARE(s.dialogs.errors.size(), size_t(1));
    QVERIFY(!s.dialogs.errors[0].isEmpty());
    QVERIFY(!previewexists());
    QVERIFY(s.find<QLabel>("Image1")->pixmap().isNull());
  }
  // So does a save without a map.
  s.dialogs.errors.clear();
  s.click("btnsave");
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY(!fs::exists("maps/Random.kvmap"));

  // "Загр" without any preset loads the empty entry.
  s.click("btnld");
  // The entry loaded here holds zeros throughout. With the index at -1, as in
  // typedpresetnameloadsnothing, loading leaves the settings alone.
  for (const char* name : {"inpxsiz", "inpysiz", "inpinum", "inplnum", "inpmnum", "inpisiz", "inplsiz", "inprndnum"}) {
    QCOMPARE(s.g().*settingof(QString::fromLatin1(name)), 0);
    QCOMPARE(s.edit(name)->text(), u("0"));
  }
  QCOMPARE(s.g().mapname, kv::text());
  QCOMPARE(s.edit("inpmapn")->text(), QString());
}

void formrndtest::savedeletesthepreview() {
  session s;
  writefile("temp/leftover.dat", std::string("x"));
  writefile("maps/randomizer/tmpminimap.bmp", std::string("old"));
  s.open();
  // The start-up empties the workspace and removes an old preview.
  QVERIFY(fs::is_empty("temp"));
  QVERIFY(!previewexists());
  s.click("dobtn");
  QVERIFY(previewexists());
  // Held in memory for the comparison below: the save deletes the file, and the label must go on
  // showing the picture.
  const QImage shown = s.preview();
  s.click("btnsave");
  QVERIFY(s.dialogs.errors.empty());
  QVERIFY(!previewexists());
  QVERIFY(fs::exists("maps/Random.kvmap"));
  QVERIFY(fs::is_empty("temp"));
  QCOMPARE(s.preview(), shown);
}

void formrndtest::previewstretched() {
  session s;
  s.open();
  // A refused size says so and leaves the picture as it was.
  s.type("inpxsiz", u("0"));
  s.click("dobtn");
  // One refusal so far; the second run below must add none, so the count stays 1.
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY(s.find<QLabel>("Image1")->pixmap().isNull());
  QVERIFY(!previewexists());

  s.type("inpxsiz", u("56"));
  s.type("inpysiz", u("28"));
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  const QImage bitmap(QStringLiteral("maps/randomizer/tmpminimap.bmp"));
  QCOMPARE(bitmap.size(), QSize(56, 28));
  // RGB32 gives opaque pixels, so the file's pixels get 0xFF as their alpha before the comparison.
  // 112 / 56 = 2 and 112 / 28 = 4: pixel (5, 9) shows cell (2, 2).
  const QImage shown = s.preview().convertToFormat(QImage::Format_RGB32);
  QCOMPARE(shown.size(), QSize(112, 112));
  // Nearest neighbour: every cell becomes a sharp 2 x 4 block of its own colour.
  for (int y = 0; y < 112; ++y) {
    for (int x = 0; x < 112; ++x) {
      QCOMPARE(shown.pixel(x, y), bitmap.pixel(x / 2, y / 4) | 0xFF000000u);
    }
  }
}

// Width 100 is no classic size, so saving as QorClassic asks first. The test dialogs record the
// question and return the answer set beforehand, false being No, instead of showing a box.
void formrndtest::classicsizequestion() {
  session s;
  s.open();
  s.type("inpxsiz", u("100"));
  s.click("dobtn");
  QVERIFY(previewexists());
  s.click("chkqc");
  s.dialogs.answer = false;
  s.click("btnsave");
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.dialogs.questions.size(), size_t(1));
  const testdialogs::question& q = s.dialogs.questions[0];
  QCOMPARE(q.caption, u("Внимание"));
  QString expected = kv::decode(kv::classicsizequestion());
  // The core's text parts its lines with \n\r, in this order; the window shows plain \n, so the
  // expected text is changed in the same way.
  expected.replace(u("\n\r"), u("\n"));
  QCOMPARE(q.text, expected);
  QVERIFY(q.text.contains(u("112х112.\nВсё равно?")));
  QVERIFY(!q.text.contains(QChar('\r')));
  // The window leaves stay-on-top for the question and returns to it.
  QVERIFY(!q.stayontop);
  QVERIFY(s.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The widget's flags could be right while the system's window was not updated with them, so the
  // native window is asked as well.
  QVERIFY(s.form->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  QVERIFY(s.form->isVisible());
  // No: nothing written, and the preview is gone all the same.
  QVERIFY(!fs::exists("maps/Random.wrl"));
  QVERIFY(!previewexists());
  QVERIFY(fs::is_empty("temp"));

  // Back to 112 x 112: no question.
  s.type("inpxsiz", u("112"));
  s.click("dobtn");
  s.click("btnsave");
  QCOMPARE(s.dialogs.questions.size(), size_t(1));
}

void formrndtest::presetsselectandload() {
  session s;
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  writepreset("Остров", {64, 48, 1, 2, 3, 4, 5, 6});
  s.open();
  QComboBox* savbox = s.find<QComboBox>("savbox");
  QCOMPARE(savbox->count(), 2);
  QCOMPARE(savbox->itemText(0), u("Big"));
  QCOMPARE(savbox->itemText(1), u("Остров"));

  // "Загр" straight after start-up loads the first preset.
  s.click("btnld");
  QCOMPARE(s.g().mapwidth, 100);
  QCOMPARE(s.g().mapheight, 80);
  QCOMPARE(s.g().islandcount, 30);
  QCOMPARE(s.g().lakecount, 10);
  QCOMPARE(s.g().islandsize, 12);
  QCOMPARE(s.g().lakesize, 5);
  QCOMPARE(s.g().objectcount, 200);
  QCOMPARE(s.g().seed, -7);
  QCOMPARE(s.g().mapname, kv::text("Big"));
  // The same order as the values given to writepreset, with the name, which is the file's own, at
  // the end.
  const char* edits[] = {"inpxsiz", "inpysiz", "inpinum", "inplnum", "inpisiz", "inplsiz", "inpmnum", "inprndnum", "inpmapn"};
  const char* texts[] = {"100", "80", "30", "10", "12", "5", "200", "-7", "Big"};
  for (size_t i = 0; i < std::size(edits); ++i) QCOMPARE(s.edit(edits[i])->text(), u(texts[i]));
  QCOMPARE(s.bar("scrmnum")->value(), 200);

  // Choosing the second preset shows its name and size.
  savbox->setFocus();
  QTest::keyClick(savbox, Qt::Key_Down);
  QCOMPARE(s.g().presetindex, 1);
  QCOMPARE(s.label("lblnm"), u("Имя:Остров"));
  QCOMPARE(s.label("lblx"), u("X:64"));
  QCOMPARE(s.label("lbly"), u("Y:48"));
  s.click("btnld");
  QCOMPARE(s.g().mapwidth, 64);
  QCOMPARE(s.g().seed, 6);
  QCOMPARE(s.g().mapname, cp("Остров"));
  QCOMPARE(s.edit("inpmapn")->text(), u("Остров"));
  // A selection made by the program raises nothing.
  savbox->setCurrentIndex(0);
  // The box shows the first preset now while the index stays at the second: the setting follows
  // the user's choice, not the displayed item.
  QCOMPARE(s.g().presetindex, 1);
  QCOMPARE(s.label("lblnm"), u("Имя:Остров"));
}

// The rule of countpairs applied to a loaded value: a bar that moves clamps the setting, a bar
// that is already there does not.
void formrndtest::presetclamping_data() {
  QTest::addColumn<int>("islandsbefore");  // typed before loading
  QTest::addColumn<int>("islands");        // of the preset
  QTest::addColumn<int>("setting");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("bar");
  QTest::newRow("300, bar moves") << 24 << 300 << 200 << "200" << 200;
  // The bar already stands at its end, so it does not move and 300 stays in the setting, while the
  // edit shows the bar's 200.
  QTest::newRow("300, bar at 200") << 200 << 300 << 300 << "200" << 200;
  QTest::newRow("-4, bar moves") << 24 << -4 << 0 << "0" << 0;
  QTest::newRow("-4, bar at 0") << 0 << -4 << -4 << "0" << 0;
  QTest::newRow("same as bar") << 30 << 30 << 30 << "30" << 30;
}

void formrndtest::presetclamping() {
  QFETCH(int, islandsbefore);
  QFETCH(int, islands);
  QFETCH(int, setting);
  QFETCH(QString, shown);
  QFETCH(int, bar);
  session s(false);
  // The lakes get 1500 in each row and their bar starts at 12, so it moves to 200; this checks
  // that loading clamps another count as well, whatever the islands do.
  writepreset("P", {10, 10, islands, 1500, 1, 1, 1, 1});
  s.open();
  s.type("inpinum", QString::number(islandsbefore));
  s.click("btnld");
  QCOMPARE(s.g().islandcount, setting);
  QCOMPARE(s.edit("inpinum")->text(), shown);
  QCOMPARE(s.bar("scrinum")->value(), bar);
  QCOMPARE(s.g().lakecount, 200);
  QCOMPARE(s.edit("inplnum")->text(), u("200"));
}

void formrndtest::presetsave() {
  session s(false);
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  writepreset("Huge", {1, 1, 1, 1, 1, 1, 1, 1});
  s.open();
  QComboBox* savbox = s.find<QComboBox>("savbox");

  // Under a new name: the list grows and shows the item at the new position.
  s.type("inpmapn", u("Новый"));
  s.type("inpxsiz", u("90"));
  s.type("inprndnum", u("-3"));
  s.click("btnsv");
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(savbox->count(), 3);
  QCOMPARE(savbox->itemText(2), u("Новый"));
  QCOMPARE(savbox->currentText(), u("Новый"));
  QCOMPARE(s.g().presetindex, 2);
  // The u8 prefix makes the path UTF-8, whatever the narrow encoding of the system.
  const std::vector<uint8_t> bytes = kvtest::readfile(fs::path(u8"maps/randomizer/Новый.sav"));
  // Width and seed were typed; the other six are the start-up values, in the order of the file.
  const auto expected = kv::presetbytes(kv::presettyp{90, 112, 24, 12, 10, 4, 100, -3});
  QVERIFY(bytes == std::vector<uint8_t>(expected.begin(), expected.end()));
  QCOMPARE(s.label("lblnm"), u("Имя"));
  QLabel* note = s.find<QLabel>("savednote");
  QVERIFY(note->isVisible());
  QVERIFY2(note->text().startsWith(u("Сохранено:\n")) && note->text().endsWith(u("/Новый.sav")),
           qPrintable(note->text()));

  // Under an existing name: the file is replaced, the list keeps its length
  // and the box shows an empty text; "Загр" restores the values just saved.
  s.type("inpmapn", u("Big"));
  s.type("inpysiz", u("70"));
  s.click("btnsv");
  QVERIFY(s.dialogs.errors.empty());
  // Replaced without a question, and the note says so.
  QVERIFY(s.dialogs.questions.empty());
  QVERIFY2(note->text().startsWith(u("Заменено:\n")) && note->text().endsWith(u("/Big.sav")),
           qPrintable(note->text()));
  QCOMPARE(savbox->count(), 3);
  QCOMPARE(savbox->currentText(), QString());
  // 3 is one past the last of the three items, so no item of the list belongs to it. The entry
  // holds the values just saved while the box's text is empty, which is why "Загр" below brings 90
  // x 70 back and empties the map's name.
  QCOMPARE(s.g().presetindex, 3);
  const auto big = kv::presetbytes(kv::presettyp{90, 70, 24, 12, 10, 4, 100, -3});
  QVERIFY(kvtest::readfile("maps/randomizer/Big.sav") == std::vector<uint8_t>(big.begin(), big.end()));
  s.type("inpxsiz", u("5"));
  s.type("inpysiz", u("5"));
  s.click("btnld");
  QCOMPARE(s.g().mapwidth, 90);
  QCOMPARE(s.g().mapheight, 70);
  QCOMPARE(s.g().mapname, kv::text());
  QCOMPARE(s.edit("inpmapn")->text(), QString());

  // A name that is no plain file name is refused and the list stays.
  s.type("inpmapn", u("a/b"));
  s.click("btnsv");
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY(s.dialogs.errors[0].startsWith(u("Invalid filename.\n")));
  QCOMPARE(savbox->count(), 3);
}

namespace {

// Opens a context menu by emitting its request on widget and triggers the
// "Удалить" item; whether it was enabled.
bool deletefrommenu(QWidget* widget, QPoint at) {
  // Set inside the timer by reference; it stays false when no menu came up or the item is missing.
  bool enabled = false;
  // A menu that runs its own event loop holds up the emit until it is closed; a timer queued
  // before the signal fires inside that loop.
  QTimer::singleShot(0, [&enabled] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("deletepresetaction"));
    // The item is looked up before the menu closes and triggered after, in the order of a real
    // click.
    menu->close();
    enabled = remove && remove->isEnabled();
    if (enabled) remove->trigger();
  });
  emit widget->customContextMenuRequested(at);
  // The question comes once the menu has gone.
  QTest::qWait(50);
  return enabled;
}

}  // namespace

void formrndtest::presetdelete() {
  session s(false);
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  writepreset("Huge", {1, 1, 1, 1, 1, 1, 1, 1});
  s.open();
  auto* savbox = s.find<QComboBox>("savbox");
  QWidget* field = savbox->lineEdit();
  const int big = savbox->findText(QStringLiteral("Big"));
  savbox->setCurrentIndex(big);
  // setCurrentIndex() raises nothing, so the choice is passed on by hand.
  s.form->presetchosen(big);
  QCOMPARE(s.label("lblnm"), u("Имя:Big"));

  // From the field's menu, for the preset chosen: asked first; No keeps it.
  s.dialogs.answer = false;
  QVERIFY(deletefrommenu(field, QPoint(5, 5)));
  QCOMPARE(s.dialogs.questions.size(), size_t(1));
  QVERIFY2(s.dialogs.questions[0].text.startsWith(u("Удалить предустановку «Big»?")), qPrintable(s.dialogs.questions[0].text));
  QVERIFY(s.dialogs.questions[0].text.contains(QDir::current().absoluteFilePath(QStringLiteral("maps/randomizer/Big.sav"))));
  QVERIFY(fs::exists("maps/randomizer/Big.sav"));
  QCOMPARE(savbox->count(), 2);

  // Yes removes its file and the item; nothing is chosen afterwards.
  s.dialogs.answer = true;
  QVERIFY(deletefrommenu(field, QPoint(5, 5)));
  QCOMPARE(s.dialogs.questions.size(), size_t(2));
  QVERIFY(!fs::exists("maps/randomizer/Big.sav"));
  QVERIFY(fs::exists("maps/randomizer/Huge.sav"));
  QCOMPARE(savbox->count(), 1);
  QCOMPARE(savbox->itemText(0), u("Huge"));
  // -1 means that no preset is chosen: the index of the removed item would otherwise point at
  // Huge, which has moved up to 0.
  QCOMPARE(s.g().presetindex, -1);
  QCOMPARE(s.label("lblnm"), u("Имя:"));
  const QString note = s.find<QLabel>("savednote")->text();
  QVERIFY2(note.startsWith(u("Удалено:\n")) && note.endsWith(u("/Big.sav")), qPrintable(note));
  QVERIFY(s.dialogs.errors.empty());

  // With nothing chosen the field's item is disabled; the list's menu
  // deletes the item under the mouse.
  QVERIFY(!deletefrommenu(field, QPoint(5, 5)));
  QCOMPARE(s.dialogs.questions.size(), size_t(2));
  auto* list = savbox->view();
  // visualRect() needs a list that has been laid out, so the popup is opened first.
  savbox->showPopup();
  QVERIFY(deletefrommenu(list, list->visualRect(list->model()->index(0, 0)).center()));
  QCOMPARE(s.dialogs.questions.size(), size_t(3));
  QVERIFY(s.dialogs.questions[2].text.startsWith(u("Удалить предустановку «Huge»?")));
  QVERIFY(!fs::exists("maps/randomizer/Huge.sav"));
  QCOMPARE(savbox->count(), 0);
}

void formrndtest::typedpresetnameloadsnothing() {
  session s(false);
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  s.open();
  QLineEdit* presetedit = s.find<QComboBox>("savbox")->lineEdit();
  presetedit->setFocus();
  // The field's text is no preset's name now, and with that key the link to Big is dropped.
  typetext(presetedit, u("x"));
  QCOMPARE(s.g().presetindex, -1);
  QCOMPARE(s.label("lblnm"), u("Имя:"));
  QCOMPARE(s.label("lblx"), u("X:"));
  s.click("btnld");
  QVERIFY(s.dialogs.errors.empty());
  // The settings are the start-up ones, neither Big's 100 nor the zeros of an empty entry.
  QCOMPARE(s.g().mapwidth, 112);
  QCOMPARE(s.g().mapname, kv::text("Random"));
}

void formrndtest::startoutsideaworkspace() {
  // A home folder with a temp of its own and no maps: the start-up says so
  // and touches nothing.
  kvtest::workfolder folder;
  writefile("temp/notes.txt", std::string("draft"));
  writefile("temp/map.dat", std::string("mine"));
  testdialogs dialogs;
  kv::Trndfrm form(dialogs);
  form.show();
  QCOMPARE(dialogs.errors.size(), size_t(1));
  QVERIFY2(dialogs.errors[0].startsWith(u("Папка ") + QString::fromStdString(fs::current_path().string()) +
                                        u(" не рабочая папка Рандомайзера: в ней нет maps/randomizer/.")),
           qPrintable(dialogs.errors[0]));
  QVERIFY(dialogs.errors[0].contains(u("kvrand -C")));
  // Compared byte for byte: the start-up empties temp in a real workspace, as
  // savedeletesthepreview shows, and here it must not.
  QCOMPARE(kvtest::readfile("temp/notes.txt"), (std::vector<uint8_t>{'d', 'r', 'a', 'f', 't'}));
  QCOMPARE(kvtest::readfile("temp/map.dat"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  QVERIFY(!fs::exists("maps"));
  QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("typebox"))->count(), 0);
}

void formrndtest::startuperror() {
  session s(false);
  writemaptype("a.nfo", "Первый");
  // The name is given, but the file it points to does not exist; a.nfo and c.nfo around it are
  // complete.
  writefile("maps/randomizer/b.nfo", cp("Имя=Сломанный\r\nЗемлеправ=missing.txt\r\n"));
  writemaptype("c.nfo", "Третий");
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  s.open();
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY(s.dialogs.errors[0].startsWith(u("File not found.\nmaps/randomizer/missing.txt\n\n")));
  // The window opens with every type that loaded, and the presets.
  QVERIFY(s.form->isVisible());
  QComboBox* typebox = s.find<QComboBox>("typebox");
  QVERIFY(typebox->count() >= 1);
  QCOMPARE(typebox->itemText(0), u("Первый"));
  // c.nfo is third although b.nfo failed: an item stands at index 1, so the indexes of later types
  // do not shift.
  QCOMPARE(typebox->findText(u("Третий")), 2);
  QCOMPARE(s.find<QComboBox>("savbox")->count(), 1);
  s.click("dobtn");
  QVERIFY(previewexists());
}

// The button and the window's own close end the program the same way: ended goes up by one and the
// window is hidden.
void formrndtest::closing() {
  {
    session s(false);
    s.open();
    s.click("btnclose");
    QCOMPARE(s.dialogs.ended, 1);
    QVERIFY(!s.form->isVisible());
  }
  {
    session s(false);
    s.open();
    s.type("inpmapn", u("Unsaved"));
    QVERIFY(s.form->close());
    QCOMPARE(s.dialogs.ended, 1);
    QVERIFY(!s.form->isVisible());
    QVERIFY(!fs::exists("maps/randomizer/Unsaved.sav"));
  }
}

// Two runs, closed while they work: the first is answered No and goes on to its end, the second is
// answered Yes and stops.
void formrndtest::closingduringwork() {
  session s;
  s.open();
  s.paste("inprndnum", u("3"));
  s.click("dobtn");
  const std::vector<uint16_t> before(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  // 2048 x 2048 is over four million cells, which gives the 5 ms timer time to find the work busy.
  s.type("inpxsiz", u("2048"));
  s.type("inpysiz", u("2048"));
  // Closes the window once, as soon as the work has begun.
  bool closedwhilebusy = false, closeaccepted = false;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (closedwhilebusy || !s.form->work().busy()) return;
    // The flag is set before close(), because the timer may fire again while the question is being
    // handled, and a second close would ask twice.
    closedwhilebusy = true;
    closeaccepted = s.form->close();
  });
  // Closing while the map is made asks first; No goes on with the work.
  s.dialogs.answer = false;
  closer.start();
  // click() comes back when the work has ended, so what follows reads the final state.
  s.click("dobtn");
  QVERIFY(closedwhilebusy);
  QVERIFY(!closeaccepted);
  QCOMPARE(s.dialogs.questions.size(), size_t(1));
  QCOMPARE(s.dialogs.questions[0].text, u("Идёт работа. Прервать её и закрыть программу?"));
  QCOMPARE(s.dialogs.ended, 0);
  QVERIFY(s.form->isVisible());
  QCOMPARE(s.g().map->width, 2048);
  // Yes stops the work, keeps the map there was, and ends the program once
  // the work has stopped (the close itself waits for that).
  s.type("inpxsiz", u("2000"));
  s.dialogs.answer = true;
  const std::vector<uint16_t> made(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  closedwhilebusy = false;
  s.click("dobtn");
  QVERIFY(closedwhilebusy);
  // Even with Yes the close itself is refused; the window goes once the work has stopped, within
  // the same click.
  QVERIFY(!closeaccepted);
  QCOMPARE(s.dialogs.questions.size(), size_t(2));
  QCOMPARE(s.dialogs.ended, 1);
  QVERIFY(!s.form->isVisible());
  QCOMPARE(s.g().map->width, 2048);
  QVERIFY(std::vector<uint16_t>(s.g().map->tilemap.begin(), s.g().map->tilemap.end()) == made);
  QVERIFY(made != before);
}

// Here the real dialogs run, not the recording ones of the other tests. A box blocks its caller
// until it is answered, so the answer is queued before the box is opened.
void formrndtest::realmessageboxes() {
  struct seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
    QStringList buttontexts;
  };
  kv::formdialogs dialogs;
  QWidget window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Reads the box that is open and closes it with the given button.
  auto answer = [](seen& out, QMessageBox::StandardButton press) {
    // Fires inside the box's own event loop. out is captured by reference and has to live until
    // the dialog call returns.
    QTimer::singleShot(0, [&out, press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      out = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->parentWidget(), {}};
      // The mnemonic mark & may stand in a button's text, depending on style and translation.
      for (QAbstractButton* b : box->buttons()) out.buttontexts << b->text().remove(QLatin1Char('&'));
      box->button(press)->click();
    });
  };
  seen error;
  answer(error, QMessageBox::Ok);
  dialogs.showerror(&window, u("File not found.\nmaps/x.pal"));
  QCOMPARE(error.title, u("Korvane map Randomizer"));
  QCOMPARE(error.text, u("File not found.\nmaps/x.pal"));
  QCOMPARE(error.icon, QMessageBox::Critical);
  QCOMPARE(error.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(error.parent, &window);

  for (QMessageBox::StandardButton press : {QMessageBox::Yes, QMessageBox::No}) {
    seen question;
    answer(question, press);
    const bool yes = dialogs.askyesno(&window, u("Внимание"), u("a\nb"));
    QCOMPARE(yes, press == QMessageBox::Yes);
    QCOMPARE(question.title, u("Внимание"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.parent, &window);
    // Qt's own buttons speak the window's language.
    question.buttontexts.sort();
    QCOMPARE(question.buttontexts, QStringList({u("Да"), u("Нет")}));
  }
}

int main(int argc, char** argv) {
  // The window tests need no display.
  // Written for the X server smoke test: a working folder with a small map type.
  if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
    fs::path target = argv[2];
    fs::create_directories(target);
    fs::path previous = fs::current_path();
    // writemaptype writes below the current folder, so the target is made current for the time of
    // the writing and the old folder is restored afterwards.
    fs::current_path(target);
    fs::create_directories("maps/randomizer");
    fs::create_directories("temp");
    writemaptype("test.nfo", "Тестовый");
    fs::current_path(previous);
    return 0;
  }
  return kvtest::runuitest<formrndtest>(argc, argv);
}

void formrndtest::largestpreview() {
  kvtest::workfolder folder;
  // The preview of the largest map the generator accepts: 16384 x 16384 cells,
  // palette entry 0 for all of them but the top 256 rows, entry 1.
  std::array<uint8_t, 768> palette{};
  // Three bytes per entry, red, green, blue, as the qRgb checks at the end read them.
  palette[0] = 10, palette[1] = 20, palette[2] = 30;
  palette[3] = 200, palette[4] = 100, palette[5] = 50;
  const std::vector<uint8_t> head = kv::bmpheaders(16384, 16384, palette);
  {
    std::ofstream out("big.bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  // One byte per cell: 16384 * 16384 = 268435456 bytes after the headers. The bytes added by
  // growing the file read as 0, the palette's entry 0. 16384 divides by 4, so the rows need no
  // padding.
  fs::resize_file("big.bmp", kv::bmpdataoffset + uint64_t{16384} * 16384);  // sparse zeros
  {
    std::fstream top("big.bmp", std::ios::binary | std::ios::in | std::ios::out);
    // A bitmap stores its bottom row first, so the top 256 rows start after the other 16128.
    top.seekp(static_cast<std::streamoff>(kv::bmpdataoffset + uint64_t{16384 - 256} * 16384));
    const std::string rows(256 * 16384, '\1');  // the top rows are stored last
    top.write(rows.data(), static_cast<std::streamsize>(rows.size()));
  }
  const QImage shown = kv::readpreview(QStringLiteral("big.bmp"), QSize(112, 112));
  QVERIFY(!shown.isNull());
  QCOMPARE(shown.size(), QSize(112, 112));
  // One preview row covers 16384 / 112, about 146 map rows: row 0 lies within the top 256 and row
  // 60, at about map row 8777, far below them. The alpha is set so that it plays no part.
  QCOMPARE(shown.pixel(50, 0) | 0xFF000000u, qRgb(200, 100, 50));
  QCOMPARE(shown.pixel(50, 60) | 0xFF000000u, qRgb(10, 20, 30));
  // The reader's own limit is back where it was.
  QCOMPARE(QImageReader::allocationLimit(), 128);
}

void formrndtest::largemapinthewindow() {
  session s;
  s.open();
  // 8192 x 8192 cells: a preview beyond Qt's default reading limit.
  s.type("inpxsiz", u("8192"));
  s.type("inpysiz", u("8192"));
  s.paste("inpinum", u("0"));
  s.paste("inplnum", u("0"));
  s.paste("inpmnum", u("0"));
  s.click("dobtn");
  // The message reads the first error when there is one; the choice before it keeps errors[0] from
  // being read on an empty list.
  QVERIFY2(s.dialogs.errors.empty(), s.dialogs.errors.empty() ? "" : qPrintable(s.dialogs.errors[0]));
  QCOMPARE(s.preview().size(), QSize(112, 112));
}

// The two ways to finish typing in an editable combo box. Qt may look the text up among the items
// at either of them.
void formrndtest::typedmatchselectsnothing_data() {
  QTest::addColumn<bool>("enter");
  QTest::newRow("field left") << false;
  QTest::newRow("Enter") << true;
}

void formrndtest::typedmatchselectsnothing() {
  QFETCH(bool, enter);
  session s(false);
  writepreset("Big", {100, 80, 30, 10, 12, 5, 200, -7});
  writepreset("Small", {20, 10, 1, 1, 2, 2, 3, 4});
  s.open();
  s.form->activateWindow();
  // Focus changes reach the controls of an active window, so the test waits for it before it
  // relies on leaving the field.
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QComboBox* box = s.find<QComboBox>("savbox");
  QLineEdit* presetedit = box->lineEdit();
  presetedit->setFocus();
  // Selected, so that the keys replace Big instead of extending it.
  presetedit->selectAll();
  typetext(presetedit, u("Small"));  // a preset's name, typed
  if (enter) {
    QTest::keyClick(presetedit, Qt::Key_Return);
  } else {
    s.edit("inpmapn")->setFocus();
  }
  // Typing a name is no choice, even when it is a preset's: the index stays -1 and loading does
  // nothing.
  QCOMPARE(s.g().presetindex, -1);
  QCOMPARE(s.label("lblnm"), u("Имя:"));
  QCOMPARE(s.label("lblx"), u("X:"));
  s.click("btnld");
  QCOMPARE(s.g().mapwidth, 112);
  QCOMPARE(s.g().mapname, kv::text("Random"));

  // Choosing from the list after typing is a choice.
  box->showPopup();
  // Lets pending events run, so the popup is ready for the key.
  QTest::qWait(0);
  box->view()->setCurrentIndex(box->model()->index(1, 0));
  QTest::keyClick(box->view(), Qt::Key_Return);
  QCOMPARE(s.g().presetindex, 1);
  QCOMPARE(s.label("lblx"), u("X:20"));
}

// After a save the box shows the new name without having an item selected; leaving the field with
// that text must not be taken for a choice.
void formrndtest::leavingthefieldaftersave() {
  session s(false);
  writepreset("A", {100, 80, 30, 10, 12, 5, 200, -7});
  s.open();
  s.form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  s.type("inpmapn", u("B"));
  s.click("btnsv");
  QComboBox* box = s.find<QComboBox>("savbox");
  QCOMPARE(box->count(), 2);
  QCOMPARE(box->currentText(), u("B"));
  // The text was put into the field, while the window's own index, checked next, leads to the new
  // preset at 1.
  QCOMPARE(box->currentIndex(), -1);
  QCOMPARE(s.g().presetindex, 1);
  // Entering and leaving the field changes nothing: the labels keep their start.
  box->lineEdit()->setFocus();
  s.edit("inpmapn")->setFocus();
  QCOMPARE(s.label("lblnm"), u("Имя"));
  QCOMPARE(s.label("lblx"), u("X"));
  QCOMPARE(s.label("lbly"), u("Y"));
  QCOMPARE(s.g().presetindex, 1);
}

void formrndtest::startuperrorleavesnoselection_data() {
  QTest::addColumn<bool>("presetfails");
  // A map type's error ends the start-up no longer: only a preset's does.
  QTest::newRow("preset") << true;
}

void formrndtest::startuperrorleavesnoselection() {
  QFETCH(bool, presetfails);
  session s(false);
  writemaptype("a.nfo", "Первый");
  if (!presetfails)
    writefile("maps/randomizer/b.nfo", cp("Имя=Сломанный\r\nЗемлеправ=missing.txt\r\n"));
  writepreset("A", {100, 80, 30, 10, 12, 5, 200, -7});
  // Five bytes instead of the 32 of a preset. A is read before B, so one preset is in the list
  // when the error comes.
  if (presetfails) writefile("maps/randomizer/B.sav", "short");
  s.open();
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QComboBox* typebox = s.find<QComboBox>("typebox");
  QComboBox* savbox = s.find<QComboBox>("savbox");
  QVERIFY(typebox->count() >= 1);
  // The type is in the list, yet none is selected; compare startuperror, where the start-up went
  // on past a map type's error.
  QCOMPARE(typebox->currentIndex(), -1);
  QCOMPARE(savbox->count(), presetfails ? 1 : 0);
  QCOMPARE(savbox->currentIndex(), -1);
  QCOMPARE(savbox->currentText(), QString());
  // "Загр" takes the box's text, which no selection filled.
  s.click("btnld");
  QCOMPARE(s.g().mapname, kv::text());
}

void formrndtest::editshavenolengthlimit() {
  session s(false);
  s.open();
  // Longer than 32767, the limit a QLineEdit has by default.
  const QString longname(40000, QChar('n'));
  for (QLineEdit* e : s.form->findChildren<QLineEdit*>()) {
    QCOMPARE(e->maxLength(), INT_MAX);
  }
  s.paste("inpmapn", longname);
  QCOMPARE(s.g().mapname.size(), size_t(40000));
  // Leading zeros do not count towards overflow: the number is 7 after 40000 of them.
  s.paste("inprndnum", QString(40000, QChar('0')) + u("7"));
  QCOMPARE(s.g().seed, 7);
}

void formrndtest::widestvaluesshowwhole() {
  session s(false);
  s.open();
  struct widest {
    const char* edit;
    const char* value;
  };
  // 16384 is the largest map side, -2147483648 the longest 32-bit number, and 200 and 1000 are the
  // ends of the bars.
  for (const widest& w : {widest{"inpxsiz", "16384"}, widest{"inpysiz", "16384"}, widest{"inprndnum", "-2147483648"},
                          widest{"inpinum", "200"}, widest{"inpmnum", "1000"}, widest{"inplsiz", "200"}}) {
    QLineEdit* e = s.edit(w.edit);
    e->setFocus();
    e->setText(u(w.value));
    e->end(false);
    // With the cursor after the last digit the first digit is still shown:
    // the text did not scroll.
    QCOMPARE(e->cursorPositionAt(QPoint(3, e->height() / 2)), 0);
    // Near the right edge the position is behind the last character, so the end of the text is
    // visible as well.
    QCOMPARE(e->cursorPositionAt(QPoint(e->width() - 3, e->height() / 2)), e->text().size());
  }
}

void formrndtest::overlappingeditsshowtheirtext() {
  session s;
  s.open();
  // Of two edits that overlap, the lower one is drawn over the upper one's
  // lower border, not over the upper one's text: the stacking order follows
  // the rows.
  QWidget* group = s.find<QWidget>("Group5");
  // children() lists siblings in stacking order, a later one being drawn above an earlier one.
  const QObjectList stack = group->children();
  int overlapping = 0;
  for (QLineEdit* upper : group->findChildren<QLineEdit*>())
    for (QLineEdit* lower : group->findChildren<QLineEdit*>()) {
      // Passes over pairs that do not overlap and those in the wrong order, so a pair is counted
      // once and an edit is not compared with itself.
      if (lower->y() <= upper->y() || !lower->geometry().intersects(upper->geometry())) continue;
      ++overlapping;
      QVERIFY2(stack.indexOf(lower) > stack.indexOf(upper), qPrintable(lower->text() + u(" under ") + upper->text()));
    }
  // Keeps the test from passing with nothing to compare. The five count edits overlap in four
  // neighbouring pairs.
  QVERIFY(overlapping >= 4);
}

void formrndtest::generationkeepstheloopanswering() {
  session s;
  s.open();
  // A first map, saved: the cancelled generation must leave both alone.
  s.paste("inprndnum", u("3"));
  s.click("dobtn");
  s.click("btnsave");
  s.click("dobtn");  // the preview again, which the save deleted
  const std::vector<uint8_t> saved = kvtest::readfile("maps/Random.kvmap");
  const std::vector<uint8_t> previewfile = kvtest::readfile("maps/randomizer/tmpminimap.bmp");
  const QImage preview = s.preview();
  const kv::genmap* before = &*s.g().map;
  // Copied, not just pointed to: the generation may replace the map and its contents.
  const std::vector<uint16_t> tiles(before->tilemap.begin(), before->tilemap.end());

  s.type("inpxsiz", u("8192"));
  s.type("inpysiz", u("8192"));
  // The dialog at once, however fast the machine.
  s.form->work().dialogdelayms = 0;
  bool answeredwhilebusy = false;
  bool progressshown = false;
  QString stageshown;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Timers are events too: this one runs while the generation works.
    if (s.form->work().busy()) answeredwhilebusy = true;
    QProgressDialog* dialog = s.form->work().dialog();
    // wasCanceled() keeps the block from running again after the click, while the work is still
    // winding down.
    if (dialog && dialog->isVisible() && !dialog->wasCanceled()) {
      progressshown = true;
      stageshown = dialog->labelText();
      // The window takes no input while the work runs: a click on
      // "Сохранить" meanwhile does nothing.
      s.click("btnsave");
      // Qt's own "Cancel", in Russian, as the user presses it.
      QPushButton* cancel = dialog->findChild<QPushButton*>();
      // In a lambda a failed QVERIFY returns from the lambda alone; the test goes on, marked as
      // failed.
      QVERIFY(cancel);
      QCOMPARE(cancel->text(), u("Отменить"));
      cancel->click();
    }
  });
  watcher.start();
  s.click("dobtn");
  watcher.stop();

  // Had the generation blocked the event loop, the timer would not have fired and both flags would
  // be false.
  QVERIFY(answeredwhilebusy);
  QVERIFY(progressshown);
  QVERIFY2(!stageshown.isEmpty(), qPrintable(stageshown));
  QVERIFY(!s.form->work().busy());
  QVERIFY(s.dialogs.errors.empty());
  // The previous map, its preview and its saved file, as they were.
  QCOMPARE(s.g().map->width, 112);
  QCOMPARE(std::vector<uint16_t>(s.g().map->tilemap.begin(), s.g().map->tilemap.end()), tiles);
  QCOMPARE(s.preview(), preview);
  QCOMPARE(kvtest::readfile("maps/randomizer/tmpminimap.bmp"), previewfile);
  QCOMPARE(kvtest::readfile("maps/Random.kvmap"), saved);
  QVERIFY(fs::is_empty("temp"));
}

void formrndtest::savenote() {
  session s;
  s.open();
  QLabel* note = s.find<QLabel>("savednote");
  QVERIFY(!note->isVisible());
  s.click("dobtn");
  s.click("btnsave");
  // The list of saved files uses a backslash after the folder, while the note and the tooltip show
  // slashes.
  QCOMPARE(s.form->lastsaved(), std::vector<kv::text>({"maps\\Random.kvmap"}));
  QVERIFY(note->isVisible());
  QVERIFY2(note->text().startsWith(u("Сохранено:\n")), qPrintable(note->text()));
  QVERIFY2(note->text().endsWith(u("Random.kvmap")), qPrintable(note->text()));
  // The tooltip names the file where it is, whatever the current folder.
  const QString full = QDir::current().absoluteFilePath(QStringLiteral("maps/Random.kvmap"));
  QCOMPARE(s.find<QLabel>("Image1")->toolTip(), u("Сохранено:\n") + full);
  // The same name again replaces the map without a question, and says so.
  s.click("btnsave");
  QVERIFY(s.dialogs.questions.empty());
  QVERIFY2(note->text().startsWith(u("Заменено:\n")), qPrintable(note->text()));
  QCOMPARE(s.find<QLabel>("Image1")->toolTip(), u("Заменено:\n") + full);
  // Over the preview, moving nothing.
  QCOMPARE(note->parentWidget()->objectName(), u("Group3"));
  QVERIFY(s.find<QLabel>("Image1")->geometry().contains(note->geometry()));
  QCOMPARE(s.find<QPushButton>("btnsave")->geometry(), QRect(4, 140, 113, 17));
  // The open mode names its three files.
  s.find<QRadioButton>("rb2of")->click();
  s.click("btnsave");
  QCOMPARE(s.form->lastsaved().size(), size_t(3));
  // The note names the map; the tooltip each of its files.
  QVERIFY2(note->text().startsWith(u("Сохранено (3):\n")) && note->text().endsWith(u("/maps/Random")),
           qPrintable(note->text()));
  for (const char* file : {"maps/Random.cfg", "maps/Random.dat", "maps/Random-minimap.bmp"})
    QVERIFY(s.find<QLabel>("Image1")->toolTip().contains(QDir::current().absoluteFilePath(QString::fromLatin1(file))));
}

void formrndtest::filedialogsstartinthemapsfolder() {
  session s(false);
  s.open();
  fs::create_directories("elsewhere");
  const QString maps = QDir::current().absoluteFilePath(QStringLiteral("maps"));
  const QString chosen = QDir::current().absoluteFilePath(QStringLiteral("elsewhere/x.png"));
  kv::viewdialogs dialogs;
  // Each time: where the dialog starts, and the name it offers.
  auto save = [&](QString& folder, QString& name) {
    kvtest::answermodal<QFileDialog> answer([&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      name = d->selectedFiles().value(0);
      d->selectFile(chosen);
      // accept() is protected in QFileDialog, so it is called by name.
      QMetaObject::invokeMethod(d, "accept");
    });
    QCOMPARE(dialogs.savepicturename(s.form.get(), maps, u("Random.png")), chosen);
    QVERIFY(answer.answered());
  };
  QString folder, name;
  save(folder, name);
  QCOMPARE(folder, maps);
  QCOMPARE(QFileInfo(name).fileName(), u("Random.png"));
  // Then where the last picture went.
  save(folder, name);
  QCOMPARE(folder, QDir::current().absoluteFilePath(QStringLiteral("elsewhere")));
  // Opening a map starts in the maps folder too.
  kvtest::answermodal<QFileDialog> answer([&](QFileDialog* d) {
    folder = d->directory().absolutePath();
    d->reject();
  });
  QCOMPARE(dialogs.openmapname(s.form.get(), maps), QString());
  QVERIFY(answer.answered());
  QCOMPARE(folder, maps);
}

void formrndtest::foldernotewithoutafilemanager() {
  // Where no file manager can be started, a note gives the path to select or copy.
  class nofilemanager : public kv::viewdialogs {
   protected:
    // Always failing, this leads openfolder() to its fallback without starting a program on the
    // machine that runs the tests.
    bool startfilemanager(const QString&) override { return false; }
  } dialogs;
  session s(false);
  s.open();
  const QString maps = QDir::current().absoluteFilePath(QStringLiteral("maps"));
  // An old copy of the path would otherwise pass the last check.
  QApplication::clipboard()->clear();
  kvtest::answermodal<QMessageBox> answer([&](QMessageBox* box) {
    QVERIFY2(box->text().endsWith(QLatin1Char('\n') + maps), qPrintable(box->text()));
    QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    box->findChild<QPushButton*>(QStringLiteral("copypath"))->click();
  });
  dialogs.openfolder(s.form.get(), maps);
  QVERIFY(answer.answered());
  QCOMPARE(QApplication::clipboard()->text(), maps);
}

#include "formrnd_test.moc"
namespace {

// The options chosen in the dialog as the user chooses them.
struct extrachoice {
  kv::symmetry sym;
  const char* maskfile;  // nullptr: the mask cleared
  int margin;
};

// Sets the three options through the dialog's own controls; accepting or rejecting is left to the
// caller.
void choose(kv::extrasdialog* d, testdialogs& dialogs, const extrachoice& c) {
  auto* sym = d->findChild<QComboBox*>(QStringLiteral("symmetrybox"));
  // Looked up by its data, so the order and wording of the items may change.
  sym->setCurrentIndex(sym->findData(static_cast<int>(c.sym)));
  if (c.maskfile) {
    // The recording dialogs hand out this name when the button asks for a file, so it is set
    // before the click.
    dialogs.maskfile = QString::fromLatin1(c.maskfile);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("choosemask")), Qt::LeftButton);
  } else {
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("clearmask")), Qt::LeftButton);
  }
  d->findChild<QSpinBox*>(QStringLiteral("marginbox"))->setValue(c.margin);
}

}  // namespace

void formrndtest::extrasdialog() {
  session s;
  s.open();
  kvtest::writemask("mask.png", 8, 8, QRect(2, 1, 4, 6));
  s.type("inpxsiz", u("60"));
  s.type("inpysiz", u("48"));
  s.paste("inprndnum", u("5"));
  s.click("dobtn");
  // A copy of the cells without extras, to be compared twice: the options must change them, and
  // taking the options away must bring them back.
  const std::vector<uint8_t> plaincells = s.g().map->classmap;

  // From the preview's menu: symmetry, mask and margin, then OK.
  {
    // The answer object waits for the dialog and runs the function in it; answered() then tells
    // that the dialog did open, as checks inside it would otherwise be skipped unnoticed.
    kvtest::answermodal<kv::extrasdialog> answer([&](kv::extrasdialog* d) {
      // It says that presets do not keep these options.
      QVERIFY(d->findChild<QLabel*>(QStringLiteral("extrasnote"))->text().contains(u("в пресеты не входят")));
      QCOMPARE(d->findChild<QSpinBox*>(QStringLiteral("marginbox"))->maximum(), INT_MAX);
      QCOMPARE(d->findChild<QComboBox*>(QStringLiteral("symmetrybox"))->count(), 6);
      choose(d, s.dialogs, {kv::symmetry::mirrorx, "mask.png", 3});
      d->accept();
    });
    kvtest::previewmenuaction(*s.form, "extrasaction");
    QVERIFY(answer.answered());
  }
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.g().plan.sym, kv::symmetry::mirrorx);
  QCOMPARE(s.g().plan.margin, 3);
  QVERIFY(s.g().plan.mask);
  QCOMPARE(s.g().plan.mask->width, 8);

  // "Сделать!" makes the map the core makes with the same options.
  s.click("dobtn");
  QVERIFY(s.dialogs.errors.empty());
  kv::gensettings settings = s.g();
  // Built by hand from the same three choices, with the mask read anew, so the comparison does not
  // lean on what the dialog stored.
  settings.plan = kv::landplan{kv::symmetry::mirrorx, 3, kv::readmaskfile("mask.png")};
  kv::genstate core = kv::buildstate(settings, s.g());
  kv::makemap(core);
  QCOMPARE(s.g().map->classmap, core.map->classmap);
  QCOMPARE(s.g().map->tilemap, core.map->tilemap);
  // Without this the test would pass if both sides ignored the options.
  QVERIFY(s.g().map->classmap != plaincells);

  // Presets neither keep nor change them: the 32 bytes of the settings, and
  // loading leaves the options as they are.
  s.type("inpmapn", u("extras"));
  s.click("btnsv");
  // Eight numbers of four bytes, the typed sizes and seed among the defaults; there is no room for
  // the extras.
  const auto bytes = kv::presetbytes(kv::presettyp{60, 48, 24, 12, 10, 4, 100, 5});
  QVERIFY(kvtest::readfile("maps/randomizer/extras.sav") == std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // The address is kept, so the later checks show that the very same mask object stayed, not an
  // equal one.
  const kv::landmask* mask = s.g().plan.mask.get();
  s.find<QComboBox>("savbox")->setCurrentIndex(0);
  s.form->presetchosen(0);
  s.click("btnld");
  QCOMPARE(s.g().plan.sym, kv::symmetry::mirrorx);
  QCOMPARE(s.g().plan.margin, 3);
  QCOMPARE(s.g().plan.mask.get(), mask);

  // A picture that is no PNG is refused in the dialog, which keeps the mask
  // it had; Cancel then changes nothing.
  kvtest::writefile("bad.png", std::string("not a picture"));
  {
    kvtest::answermodal<kv::extrasdialog> answer([&](kv::extrasdialog* d) {
      // Symmetry and margin are changed as well, and the reject at the end has to discard them
      // along with the mask.
      choose(d, s.dialogs, {kv::symmetry::rotate180, "bad.png", 0});
      QCOMPARE(s.dialogs.errors.size(), size_t(1));
      QVERIFY2(s.dialogs.errors[0].contains(QStringLiteral("bad.png")), qPrintable(s.dialogs.errors[0]));
      QCOMPARE(d->plan().mask.get(), mask);
      // A picture that is not there, in the window's words; the file
      // dialog started in the maps folder.
      choose(d, s.dialogs, {kv::symmetry::rotate180, "gone.png", 0});
      QCOMPARE(s.dialogs.errors.size(), size_t(2));
      QVERIFY2(s.dialogs.errors[1].startsWith(u("Файл не найден.\n")), qPrintable(s.dialogs.errors[1]));
      QVERIFY2(s.dialogs.errors[1].endsWith(QStringLiteral("gone.png")), qPrintable(s.dialogs.errors[1]));
      QCOMPARE(s.dialogs.maskfolder, QDir::current().absoluteFilePath(QStringLiteral("maps")));
      QCOMPARE(d->plan().mask.get(), mask);
      d->reject();
    });
    s.form->editextras();
    QVERIFY(answer.answered());
  }
  QCOMPARE(s.g().plan.sym, kv::symmetry::mirrorx);
  QCOMPARE(s.g().plan.mask.get(), mask);
  s.dialogs.errors.clear();

  // A mask picture gone since it was chosen is refused before anything is
  // made: the map stays.
  fs::remove("mask.png");
  const std::vector<uint8_t> before = s.g().map->classmap;
  // Seed 6 would give another map, so equal cells show that nothing was made.
  s.paste("inprndnum", u("6"));
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY2(s.dialogs.errors[0].startsWith(u("Файл не найден.\n")), qPrintable(s.dialogs.errors[0]));
  QVERIFY2(s.dialogs.errors[0].contains(QStringLiteral("mask.png")), qPrintable(s.dialogs.errors[0]));
  QCOMPARE(s.g().map->classmap, before);
  s.dialogs.errors.clear();

  // From the view's toolbar: the mask cleared, no symmetry, no border, and
  // the map is the plain one again.
  kv::mapview* view = s.form->openview();
  {
    kvtest::answermodal<kv::extrasdialog> answer([&](kv::extrasdialog* d) {
      choose(d, s.dialogs, {kv::symmetry::none, nullptr, 0});
      d->accept();
    });
    view->findChild<QAction*>(QStringLiteral("extrasaction"))->trigger();
    QVERIFY(answer.answered());
  }
  QVERIFY(!s.g().plan.any());
  // Seed 5 again, the seed of the plain map at the top, as the refused run had set 6.
  s.paste("inprndnum", u("5"));
  s.click("dobtn");
  QVERIFY(s.dialogs.errors.empty());
  QCOMPARE(s.g().map->classmap, plaincells);
}

void formrndtest::filedialogsinrussian() {
  session s(false);
  s.open();
  // One entry, so that row 0 is known to be it.
  fs::create_directories("folder/inner");
  kvtest::answermodal<QFileDialog> answer([&](QFileDialog* d) {
    // Above the main window, which stays on top.
    QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(list);
    // The file model fills in the background, so its row count is waited for before a row is read.
    const QAbstractItemModel* files = list->model();
    // The folder's kind and date in Russian, the date whole.
    QTRY_COMPARE(files->rowCount(list->rootIndex()), 1);
    // Columns of Qt's file model: 0 the name, 2 the kind, 3 the date.
    const QModelIndex row = files->index(0, 0, list->rootIndex());
    QCOMPARE(row.data().toString(), QStringLiteral("inner"));
    QCOMPARE(row.siblingAtColumn(2).data().toString(), u("Папка"));
    const QString date = row.siblingAtColumn(3).data().toString();
    QCOMPARE(date, QLocale().toString(QFileInfo(QStringLiteral("folder/inner")).lastModified(), QLocale::ShortFormat));
    // The column may widen after the rows arrive, hence the waiting; a narrower one would cut the
    // date off.
    QTRY_VERIFY(list->header()->sectionSize(3) >= list->fontMetrics().horizontalAdvance(date));
    d->reject();
  });
  QCOMPARE(kv::askfilename(s.form.get(), u("Открыть"), QDir::current().absoluteFilePath(QStringLiteral("folder")),
                           u("Все файлы (*)"), false),
           QString());
  QVERIFY(answer.answered());
}
