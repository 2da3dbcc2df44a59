/*
 * Wires a map canvas to two toolbars, a status bar readout and a zoom label, and puts either a map
 * made by the main window or a saved map on it. Both ways in, showgenerated and opensaved, gather
 * a sheet and a passability table, hand them to the canvas with setmap, then setplan, and then
 * refresh title, buttons and overlay toggles from what the canvas now holds. Toolbar handlers ask
 * through the dialogs object first and then run opening and saving through longwork. The canvas
 * owns neither the map nor the file names, so this window keeps an opened map, its path and its
 * name.
 */
#include "ui/mapview.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QFileDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QSpinBox>
#include <QUrl>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "output/render.h"
#include "output/savedmap.h"
#include "output/savemodes.h"
#include "output/tileset.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replacingfile.h"
#include "ui/errortext.h"
#include "ui/filedialogs.h"
#include "ui/longwork.h"

namespace kv {
namespace {

// "1 точка", "2 точки", "5 точек".
QString counted(int n, const char* one, const char* few, const char* many) {
  // The last two digits settle 11 to 14 before the last digit is looked at: 21 takes the form for
  // one, 23 the form for few, but 11 and 112 take the form for many. Counts are expected to be
  // positive.
  const int tens = n % 100, units = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
  return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

}  // namespace

// ---- the window ----

mapview::mapview(viewdialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("mapview"));
  // Closing hides the window without destroying it, so the map, zoom and overlay choices are still
  // there when it is shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  canvas_ = new mapcanvas(this);
  setCentralWidget(canvas_);
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("readout"));
  zoomlabel_ = new QLabel(this);
  zoomlabel_->setObjectName(QStringLiteral("zoomlabel"));
  statusBar()->addWidget(readout_, 1);
  statusBar()->addPermanentWidget(zoomlabel_);
  work_ = new longwork(this, dialogs_);
  // The canvas must exist by now: buildactions reads its overlays, map and plan to set the first
  // state of the buttons.
  buildactions();
  connect(canvas_, &mapcanvas::hovered, readout_, &QLabel::setText);
  connect(canvas_, &mapcanvas::zoomchanged, this, [this] {
    const mapcanvas::zoomlevel z = canvas_->level();
    // One of num and den is 1, so den above 1 means zoomed out: den 4 reads "точка: 4 клетки в
    // ширину", while num 1 with den 1 reads "клетка: 1 точка в ширину".
    zoomlabel_->setText(z.den > 1 ? QString::fromUtf8("точка: ") + counted(z.den, "клетка", "клетки", "клеток") + QString::fromUtf8(" в ширину")
                                  : QString::fromUtf8("клетка: ") + counted(z.num, "точка", "точки", "точек") + QString::fromUtf8(" в ширину") +
                                        (z.num == tileside ? QStringLiteral(" (1:1)") : QString()));
  });
  // 900 x 640, or less on a small screen (or with a large font setting,
  // which scales everything): the whole window on the screen.
  QSize size(900, 640);
  // Width and height are limited separately: with 1024 x 600 available, nine tenths of the height
  // is 540, so the window opens at 900 x 540. Without a screen the size stays 900 x 640.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  resize(size);
  refreshtitle();
}

mapview::~mapview() = default;

// The object name matters beyond labelling: the refresh methods find their actions by it with
// findChild and skip a name they don't find, so a renamed action silently stops being updated.
QAction* mapview::addaction(QToolBar* bar, const char* name, const char* caption, const QKeySequence& key) {
  QAction* a = bar->addAction(QString::fromUtf8(caption));
  a->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

QToolBar* mapview::toolbar(const char* name, const char* caption) {
  QToolBar* bar = addToolBar(QString::fromUtf8(caption));
  bar->setObjectName(QString::fromLatin1(name));
  bar->setMovable(false);
  return bar;
}

void mapview::buildactions() {
  buildviewbar();
  // The map's files and options in a row of their own, so that neither row
  // runs out of room at a large font setting.
  addToolBarBreak();
  buildmapbar();
  // Ticks the toggles of overlays that start on. setChecked does not emit triggered, so the
  // handlers from buildviewbar don't run and the canvas is left as it is.
  for (size_t i = 0; i < overlaycount; ++i)
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(overlaytable[i].name) + QStringLiteral("action")))
      a->setChecked(canvas_->overlays()[i]);
  refreshactions();
  refreshplanoverlays();
}

void mapview::buildviewbar() {
  QToolBar* bar = toolbar("viewbar", "Вид");
  connect(addaction(bar, "fitaction", "Вписать", {}), &QAction::triggered, this, [this] { canvas_->fit(); });
  connect(addaction(bar, "onetooneaction", "1:1", {}), &QAction::triggered, this, [this] { canvas_->onetoonezoom(); });
  connect(addaction(bar, "zoominaction", "Крупнее", QKeySequence::ZoomIn), &QAction::triggered, this,
          [this] { canvas_->zoomin(); });
  connect(addaction(bar, "zoomoutaction", "Мельче", QKeySequence::ZoomOut), &QAction::triggered, this,
          [this] { canvas_->zoomout(); });
  bar->addSeparator();
  connect(addaction(bar, "gotoaction", "Перейти к x, y…", QKeySequence(QStringLiteral("Ctrl+G"))), &QAction::triggered,
          this, [this] { gotoasked(); });
  bar->addSeparator();
  for (size_t i = 0; i < overlaycount; ++i) {
    const overlayrow& row = overlaytable[i];
    const std::string name = std::string(row.name) + "action";
    QAction* a = addaction(bar, name.c_str(), row.caption, QKeySequence(QString::fromLatin1(row.shortcut)));
    // Changes one flag in a copy of the canvas's set, so the other overlays keep their state. The
    // row index i is captured by value because the loop variable is gone when the handler runs.
    connect(a, &QAction::triggered, this, [this, i](bool on) {
      viewoverlays o = canvas_->overlays();
      o.shown[i] = on;
      canvas_->setoverlays(o);
    });
    a->setCheckable(true);
  }
}

void mapview::buildmapbar() {
  QToolBar* bar = toolbar("mapbar", "Карта");
  connect(addaction(bar, "openaction", "Открыть…", QKeySequence::Open), &QAction::triggered, this, [this] {
    const QString path = dialogs_.openmapname(this, mapsfolderpath(mapsdir_));
    // The lambda borrows path by reference, so command has to be done with it before this handler
    // returns; the same holds for the two picture commands.
    if (!path.isEmpty()) work_->command([&] { opensaved(path, mapsdir_); });
  });
  connect(addaction(bar, "saveviewaction", "Вид в PNG…", {}), &QAction::triggered, this, [this] {
    if (!canvas_->map() || mainbusy_) return;
    const QString path = dialogs_.savepicturename(this, mapsfolderpath(mapsdir_), picturename("-view.png", "view.png"));
    if (!path.isEmpty()) work_->command([&] { saveview(path); });
  });
  connect(addaction(bar, "savemapaction", "Карта в PNG…", {}), &QAction::triggered, this, [this] { savemapasked(); });
  bar->addSeparator();
  connect(addaction(bar, "openmapsaction", "Открыть папку карт", {}), &QAction::triggered, this,
          [this] { dialogs_.openfolder(this, mapsfolderpath(mapsdir_)); });
  connect(addaction(bar, "extrasaction", "Дополнительно…", {}), &QAction::triggered, this, [this] {
    if (!mainbusy_) emit extrasasked();
  });
}

void mapview::gotoasked() {
  const genmap* m = canvas_->map();
  if (!m) return;
  // Without a chosen cell nothing moves. A cell at x 100 picked on a map 128 wide is dropped if a
  // map 96 wide has replaced it meanwhile.
  if (const std::optional<QPoint> cell = dialogs_.gotocell(this, canvas_->centralcell(), QSize(m->width, m->height)))
    // The map may have changed while the dialog was open.
    if (const genmap* now = canvas_->map(); now && cell->x() < now->width && cell->y() < now->height)
      canvas_->gotocell(cell->x(), cell->y());
}

void mapview::savemapasked() {
  const genmap* m = canvas_->map();
  if (!m || mainbusy_) return;
  const mapcanvas::zoomlevel z = canvas_->level();
  // Suggests the size nearest the current view: 1 pixel a cell when zoomed out, otherwise the
  // zoom's own pixels, but no more than the tiles' own side.
  const int size = dialogs_.picturetilesize(this, z.den > 1 ? 1 : std::min(z.num, tileside), m->width, m->height);
  if (size <= 0) return;
  // Told before a file is chosen, in the window's words.
  if (int64_t{m->width} * size * (int64_t{m->height} * size) > maxrenderpixels) {
    // The product is formed in 64 bits because it outgrows an int quickly: 1024 x 1024 cells at 64
    // pixels a cell make 65536 x 65536, or 4294967296 pixels.
    dialogs_.showerror(this, QString::fromUtf8("Рисунок этой карты при %1 точках на клетку больше предела в %2 "
                                               "точек: выберите меньше точек на клетку.")
                                 .arg(size)
                                 .arg(maxrenderpixels));
    return;
  }
  const QString path = dialogs_.savepicturename(this, mapsfolderpath(mapsdir_), picturename(".png", "map.png"));
  if (!path.isEmpty()) work_->command([&] { savewholemap(path, size); });
}

// Works out the buttons from the canvas's map and mainbusy_, so it has to be called after either
// changes.
void mapview::refreshactions() {
  const bool map = canvas_->map() != nullptr;
  for (const char* name : {"saveviewaction", "savemapaction"})
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(map && !mainbusy_);
  for (const char* name : {"openaction", "extrasaction"})
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(!mainbusy_);
  // Going to a cell only moves the view, so it stays available while the main window works.
  if (QAction* a = findChild<QAction*>(QStringLiteral("gotoaction"))) a->setEnabled(map);
}

void mapview::refreshplanoverlays() {
  // Shown only where the map has what they draw: most maps have neither.
  for (size_t i = 0; i < overlaycount; ++i) {
    const overlayrow& row = overlaytable[i];
    // Rows without drawsfor suit any plan and keep their toggles visible. For the others only
    // visibility changes: the tick and the canvas's setting survive, so a hidden toggle comes back
    // as the user left it.
    if (!row.drawsfor) continue;
    if (QAction* a = findChild<QAction*>(QString::fromLatin1(row.name) + QStringLiteral("action")))
      a->setVisible(row.drawsfor(canvas_->plan()));
  }
}

void mapview::setmainbusy(bool busy) {
  mainbusy_ = busy;
  refreshactions();
}

QString mapview::readout() const { return readout_->text(); }

bool mapview::busy() const { return work_->busy(); }

void mapview::cancelwork() { work_->cancel(); }

void mapview::refreshtitle() {
  QString title = QString::fromUtf8("Карта");
  if (const genmap* m = canvas_->map()) {
    title += QStringLiteral(" %1 × %2").arg(m->width).arg(m->height);
    if (!source_.isEmpty()) title += QStringLiteral(" — ") + source_;
  }
  setWindowTitle(title);
}

// For a map named "north", the ending "-view.png" gives "north-view.png"; without a name the
// result is the plain "view.png".
QString mapview::picturename(const char* ending, const char* unnamed) const {
  return name_.isEmpty() ? QString::fromLatin1(unnamed) : name_ + QString::fromLatin1(ending);
}

void mapview::showgenerated(const genmap* m, const text& mapsdir, const landplan& plan, const QString& name) {
  mapsdir_ = mapsdir;
  name_ = name;
  own_.reset();
  // An empty source_ marks the map as the main window's: showsgenerated tests it, and refreshtitle
  // then leaves the path out.
  source_.clear();
  sheet_.reset();
  std::vector<uint8_t> pass;
  QString problem;
  if (m) {
    // An unreadable sheet does not stop the map from being shown: sheet_ stays null, the canvas
    // draws without it, and savewholemap later refuses.
    try {
      sheet_ = std::make_shared<const tilesheet>(readtilesheet(mapsdir + m->type.blocksfile));
    } catch (const kverror& e) {
      problem = QString::fromStdString(e.usertext());
    }
    // Without it the view draws without the passability overlay.
    pass = readpasstable(mapsdir, m->type.passfile);
  }
  canvas_->setmap(m, sheet_, std::move(pass));
  // The plan goes in before refreshplanoverlays, which reads it back from the canvas. With no map
  // an empty plan replaces the last one.
  canvas_->setplan(m ? plan : landplan());
  // Shares the readout line with the cell under the cursor, so the message lasts until the canvas
  // next emits hovered.
  if (!problem.isEmpty()) readout_->setText(QString::fromUtf8("Тайлы не прочитаны (серые): ") + problem);
  refreshtitle();
  refreshactions();
  refreshplanoverlays();
}

void mapview::opensaved(const QString& path, const text& mapsdir) {
  // The reading and matching work on locals, and members are assigned only once the map is built.
  // A reader that throws therefore leaves the map on view, its name and its path as they were.
  const savedmap saved = readsavedmap(std::filesystem::path(path.toStdString()));
  drawtiles tiles = tilesforsaved(saved, mapsdir);
  // Without a matching type this stays a default type with the saved palette; a match replaces it
  // whole, palette included.
  mapsdbtyp type;
  type.palette = saved.palette;
  // The minimap colours of the map type it was made with, when one fits.
  if (types_)
    if (std::optional<size_t> found = findmaptype(saved, *types_)) type = (*types_)[*found];
  // The table carried in the file wins. If it is absent or empty, the one the file names is read,
  // and with neither pass stays empty, which the canvas takes as no table.
  std::vector<uint8_t> pass = saved.pass.value_or(std::vector<uint8_t>());
  if (pass.empty() && !saved.passfile.empty()) pass = readpasstable(mapsdir, saved.passfile);
  genmap m = makegenmap(saved.width, saved.height, 0, type, saved.classmap, tiles.drawable(saved.tilemap));
  mapsdir_ = mapsdir;
  own_ = std::move(m);
  sheet_ = std::make_shared<const tilesheet>(std::move(tiles.sheet));
  source_ = path;
  // NAME.kvmap, NAME.cfg, NAME.wrl: the map's name.
  name_ = QFileInfo(path).completeBaseName();
  // own_ is filled first because the canvas keeps only a pointer to it. A second opened map lands
  // at the same address, so the pointer alone can't tell the two apart.
  canvas_->setmap(&*own_, sheet_, std::move(pass));
  // A saved map does not carry what it was shaped by.
  canvas_->setplan(landplan());
  refreshtitle();
  refreshactions();
  refreshplanoverlays();
}

void mapview::saveview(const QString& path) {
  const QImage shown = canvas_->picture();
  // Encoded in memory, then written as every file the tool writes: whole or
  // not at all, and an error names the picture.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // Throws before the target is touched, so a failed encoding leaves an existing file alone.
  if (!shown.save(&buffer, "PNG")) throw refusal("Рисунок не удалось закодировать в PNG.");
  writehostfile(std::filesystem::path(path.toStdString()), png.constData(), static_cast<size_t>(png.size()));
}

void mapview::savewholemap(const QString& path, int tilesize) {
  const genmap* m = canvas_->map();
  if (!m) return;
  // savemapasked has already compared the size with the limit to explain it in its own words; this
  // check also covers direct callers.
  checkrendersize(m->width, m->height, tilesize);
  // This copy of the shared pointer keeps the sheet alive through the drawing, even if sheet_ is
  // given another one meanwhile.
  const std::shared_ptr<const tilesheet> sheet = sheet_;
  if (!sheet) throw refusal("Лист тайлов этой карты не прочитан.");
  const std::filesystem::path target(path.toStdString());
  // The lambda borrows the locals by reference, so run must not return before the drawing has
  // ended.
  work_->run([&](progress* p) { renderpng(*m, *sheet, target, tilesize, p); });
}

}  // namespace kv
