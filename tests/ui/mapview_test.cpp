// The map view driven as the user drives it, following the maps the real
// window makes: zoom, pan, the readout, the overlays, its pictures and the
// saved maps it opens, in a temporary working folder of its own.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/maskfile.h"
#include "output/render.h"
#include "output/tilesheet.h"
#include "ui/viewplacement.h"
#include "uifixture.h"

namespace fs = std::filesystem;
using kvtest::session;
using kvtest::u;

class mapviewtest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void viewfromthepreview();
  void viewzoompanreadout();
  void viewoverlays();
  void viewcoarsepicture();
  void viewpicturesequalkvrand();
  void viewpicturesneveropenafifo();
  void viewopensasavedmap();
  void viewactionsthatcanrun();
  void viewbesidethewindow_data();
  void viewbesidethewindow();
  void axislines_data();
  void axislines();
  void maskoutline_data();
  void maskoutline();
  void planoverlaysfollowthemap();
  void gotocell();
  void previewclickcentres();
};

void mapviewtest::initTestCase() { kvtest::quietraisewarnings(); }

void mapviewtest::viewfromthepreview() {
  session s(true, true);
  s.open();
  QVERIFY(!s.form->view());
  s.click("dobtn");
  QLabel* image = s.find<QLabel>("Image1");
  QTest::mouseDClick(image, Qt::LeftButton);
  kv::mapview* view = s.form->view();
  QVERIFY(view);
  QVERIFY(QTest::qWaitForWindowExposed(view));
  QCOMPARE(view->canvas()->map(), &*s.g().map);
  // The whole map fits at first.
  const kv::mapcanvas::zoomlevel z = view->canvas()->level();
  QVERIFY(112 * z.num / z.den <= view->canvas()->width());

  // It follows the next map, of another size.
  s.type("inpxsiz", u("60"));
  s.click("dobtn");
  QCOMPARE(view->canvas()->map(), &*s.g().map);
  QCOMPARE(view->canvas()->map()->width, 60);
  QVERIFY(view->windowTitle().contains(u("60 × 112")));
  // A much larger map is fitted anew, not shown at the small one's zoom.
  s.type("inpxsiz", u("2000"));
  s.click("dobtn");
  const kv::mapcanvas::zoomlevel larger = view->canvas()->level();
  QVERIFY(2000 * larger.num / larger.den <= view->canvas()->width());

  // Closed, it opens again from the preview's context menu.
  view->close();
  QVERIFY(!view->isVisible());
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menu->actions().first()->trigger();
    menu->close();
  });
  emit image->customContextMenuRequested(QPoint(10, 10));
  QVERIFY(view->isVisible());
}

namespace {

// The readout's class for a cell, by the map type's minimap colours.
QString expectedclass(const kv::genmap& m, size_t cell) {
  const char* names[] = {"вода", "суша", "берег", "объект"};
  for (int i = 0; i < 8; ++i)
    if (m.type.minicolors[static_cast<size_t>(i)] == m.classmap[cell]) return u(names[i / 2]);
  return u("класс неизвестен");
}

}  // namespace

void mapviewtest::viewzoompanreadout() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("9"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;

  // 1:1 is the tiles' own size; cell (10, 20) at the top left corner.
  canvas->onetoonezoom();
  QCOMPARE(canvas->level().num, 64);
  canvas->showcell(10, 20);
  QCOMPARE(canvas->origin(), QPoint(640, 1280));
  // The readout of the cell under the cursor: two cells right, three down.
  const QPoint at(2 * 64 + 5, 3 * 64 + 60);
  QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(canvas, &move);
  const size_t cell = 23 * 112 + 12;
  QCOMPARE(view->readout(), QStringLiteral("x 12, y 23: %1, плитка %2").arg(expectedclass(m, cell)).arg(m.tilemap[cell]) +
                                (canvas->passable(12, 23) ? u(", проходима") : u(", непроходима")));
  // A cell of each class the map has shows that class.
  std::set<QString> classes;
  for (size_t i = 0; i < m.cells(); ++i) classes.insert(expectedclass(m, i));
  QVERIFY(classes.count(u("вода")) && classes.count(u("суша")) && classes.count(u("берег")));
  QVERIFY(!classes.count(u("класс неизвестен")));

  // The wheel zooms about the cursor: the cell under it stays.
  const QPoint centre = canvas->rect().center();
  const std::optional<QPoint> before = canvas->cellat(centre);
  QWheelEvent out(centre, canvas->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  QApplication::sendEvent(canvas, &out);
  QCOMPARE(canvas->level().num, 48);
  QCOMPARE(canvas->cellat(centre), before);
  // Keys: in, out, fit, 1:1.
  QTest::keyClick(canvas, Qt::Key_Plus);
  QCOMPARE(canvas->level().num, 64);
  QTest::keyClick(canvas, Qt::Key_Minus);
  QTest::keyClick(canvas, Qt::Key_Minus);
  QCOMPARE(canvas->level().num, 32);
  QTest::keyClick(canvas, Qt::Key_F);
  const kv::mapcanvas::zoomlevel fit = canvas->level();
  QVERIFY(112 * fit.num / fit.den <= canvas->width() && 112 * fit.num / fit.den <= canvas->height());
  QTest::keyClick(canvas, Qt::Key_1);
  QCOMPARE(canvas->level().num, 64);

  // Dragging pans by the distance dragged, the other way.
  canvas->showcell(30, 30);
  const QPoint origin = canvas->origin();
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  QTest::mouseMove(canvas, QPoint(150, 170));
  QTest::mouseMove(canvas, QPoint(120, 160));
  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(120, 160));
  QCOMPARE(canvas->origin(), origin + QPoint(80, 40));
  // Never beyond the map's edge.
  canvas->panby(-100000, -100000);
  QCOMPARE(canvas->origin(), QPoint(0, 0));
}

void mapviewtest::viewoverlays() {
  session s(true, true);
  s.open();
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;
  canvas->setzoom(std::find_if(kv::mapcanvas::levels().begin(), kv::mapcanvas::levels().end(),
                               [](auto z) { return z.num == 8; }) - kv::mapcanvas::levels().begin());
  canvas->showcell(0, 0);
  const QImage plain = canvas->picture();
  // A water cell and a land cell in view.
  QPoint water(-1, -1), land(-1, -1);
  for (int y = 0; y < canvas->height() / 8 && y < 112; ++y)
    for (int x = 0; x < canvas->width() / 8 && x < 112; ++x) {
      const int c = canvas->cellclass(x, y);
      if (c == kv::water && water.x() < 0) water = QPoint(x, y);
      if (c == kv::land && land.x() < 0) land = QPoint(x, y);
    }
  QVERIFY(water.x() >= 0 && land.x() >= 0);
  // A smaller picture than the view stands in its middle: the origin says where.
  const QPoint o = canvas->origin();
  auto pixel = [&](const QImage& i, QPoint cell) { return QColor(i.pixel(cell.x() * 8 + 3 - o.x(), cell.y() * 8 + 3 - o.y())); };
  auto toggle = [&](const char* action) { view->findChild<QAction*>(QString::fromLatin1(action))->trigger(); };

  // Classes: water bluer, land greener than the plain tiles.
  toggle("classesaction");
  QVERIFY(canvas->overlays()[kv::overlayof("classes")]);
  QImage shown = canvas->picture();
  QVERIFY(pixel(shown, water).blue() > pixel(plain, water).blue());
  QVERIFY(pixel(shown, land).green() > pixel(plain, land).green());
  toggle("classesaction");

  // Passability: the bundled land is passable (green), open water is not (red).
  toggle("passaction");
  shown = canvas->picture();
  QCOMPARE(canvas->passable(land.x(), land.y()), 1);
  QCOMPARE(canvas->passable(water.x(), water.y()), 0);
  QVERIFY(pixel(shown, land).green() > pixel(plain, land).green());
  QVERIFY(pixel(shown, water).red() > pixel(plain, water).red());
  toggle("passaction");
  QCOMPARE(canvas->picture(), plain);

  // The grid: dark lines on the cell borders, the cells' insides untouched.
  toggle("gridaction");
  shown = canvas->picture();
  const QPoint border(8 * 5 - o.x(), 8 * 5 + 3 - o.y()), inside(8 * 5 + 3 - o.x(), 8 * 5 + 3 - o.y());
  QVERIFY(QColor(shown.pixel(border)).value() < QColor(plain.pixel(border)).value());
  QCOMPARE(shown.pixel(inside), plain.pixel(inside));
  Q_UNUSED(m);
}

void mapviewtest::viewcoarsepicture() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("12"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const kv::genmap& m = *s.g().map;
  // The mean colour of every tile, as the picture draws a tile at one pixel.
  const kv::tilesheet sheet = kv::readtilesheet(s.g().mapsdir + m.type.blocksfile);
  auto mean = [&](int32_t x, int32_t y) {
    const std::vector<uint8_t> rgb = kv::drawntile(sheet, m.tilemap[static_cast<size_t>(y) * 112 + static_cast<size_t>(x)], 1);
    return std::array<int, 3>{rgb[0], rgb[1], rgb[2]};
  };
  auto levelof = [](int den) {
    const auto& l = kv::mapcanvas::levels();
    return static_cast<int>(std::find_if(l.begin(), l.end(), [&](auto z) { return z.den == den; }) - l.begin());
  };
  // Each pixel the mean of the b x b cells under it (at b = 4 the mean of
  // the four means of 2 x 2 cells, so within one step of the cells' own mean).
  for (int b : {2, 4}) {
    canvas->setzoom(levelof(b));
    const QPoint o = canvas->origin();
    const QImage shown = canvas->picture();
    for (int py = 0; py < 112 / b; ++py) {
      for (int px = 0; px < 112 / b; ++px) {
        int sum[3] = {0, 0, 0};
        for (int y = py * b; y < (py + 1) * b; ++y)
          for (int x = px * b; x < (px + 1) * b; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += mean(x, y)[static_cast<size_t>(c)];
        const QColor got(shown.pixel(px - o.x(), py - o.y()));
        const int want[3] = {(sum[0] + b * b / 2) / (b * b), (sum[1] + b * b / 2) / (b * b), (sum[2] + b * b / 2) / (b * b)};
        const int tolerance = b == 2 ? 0 : 1;
        QVERIFY2(std::abs(got.red() - want[0]) <= tolerance && std::abs(got.green() - want[1]) <= tolerance &&
                     std::abs(got.blue() - want[2]) <= tolerance,
                 qPrintable(QStringLiteral("b %1 pixel %2,%3").arg(b).arg(px).arg(py)));
      }
    }
  }
}

void mapviewtest::viewpicturesequalkvrand() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("4"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));

  // The same map from kvrand, drawn at 8 pixels a tile.
  const std::string command = std::string(KV_BIN_DIR) + "/kvrand generate --seed 4 --render kvrand.png --tile-size 8 >/dev/null";
  QCOMPARE(std::system(command.c_str()), 0);

  // "Карта в PNG…" at the same tile size writes the same file.
  s.dialogs.view.picturename = QStringLiteral("whole.png");
  s.dialogs.view.tilesize = 8;
  view->findChild<QAction*>(QStringLiteral("savemapaction"))->trigger();
  QVERIFY(s.dialogs.view.errors.empty());
  QCOMPARE(kvtest::readfile("whole.png"), kvtest::readfile("kvrand.png"));
  // Asked in the maps folder, named after the map.
  QCOMPARE(s.dialogs.view.mapsfolder, QDir::current().absoluteFilePath(QStringLiteral("maps")));
  QCOMPARE(s.dialogs.view.suggested, u("Random.png"));

  // The view at 8 pixels a cell shows the picture's pixels, wherever it stands.
  const QImage picture = QImage(QStringLiteral("kvrand.png")).convertToFormat(QImage::Format_RGB32);
  kv::mapcanvas* canvas = view->canvas();
  canvas->setzoom(std::find_if(kv::mapcanvas::levels().begin(), kv::mapcanvas::levels().end(),
                               [](auto z) { return z.num == 8; }) - kv::mapcanvas::levels().begin());
  canvas->setorigin(37, 51);
  const QPoint o = canvas->origin();
  const QImage shown = canvas->picture();
  int compared = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QPoint p = QPoint(x, y) + o;
      if (!picture.rect().contains(p)) continue;
      QCOMPARE(shown.pixel(x, y), picture.pixel(p));
      ++compared;
    }
  QVERIFY(compared > 10000);

  // "Вид в PNG…" writes the view as shown.
  s.dialogs.view.picturename = QStringLiteral("view.png");
  view->findChild<QAction*>(QStringLiteral("saveviewaction"))->trigger();
  QCOMPARE(QImage(QStringLiteral("view.png")).convertToFormat(QImage::Format_RGB32), shown);
  QCOMPARE(s.dialogs.view.suggested, u("Random-view.png"));
}

void mapviewtest::viewpicturesneveropenafifo() {
  session s(true, true);
  s.open();
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  // Opening a FIFO would wait for a reader: the window would freeze. Both
  // pictures are refused with the name, and the FIFO stays.
  QCOMPARE(mkfifo("fifo.png", 0644), 0);
  s.dialogs.view.picturename = QStringLiteral("fifo.png");
  s.dialogs.view.tilesize = 1;
  for (const char* action : {"saveviewaction", "savemapaction"}) {
    view->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
    QVERIFY2(s.dialogs.view.errors[0].contains(u("Это не обычный файл")), qPrintable(s.dialogs.view.errors[0]));
    QVERIFY(s.dialogs.view.errors[0].contains(QStringLiteral("fifo.png")));
    s.dialogs.view.errors.clear();
    struct stat st {};
    QVERIFY(::lstat("fifo.png", &st) == 0 && S_ISFIFO(st.st_mode));
  }
}

void mapviewtest::viewopensasavedmap() {
  session s(true, true);
  s.open();
  s.paste("inprndnum", u("6"));
  s.find<QRadioButton>("rb2fl")->click();
  s.click("dobtn");
  s.click("btnsave");
  QVERIFY(fs::exists("maps/Random.kvmap"));
  const std::vector<uint16_t> tiles(s.g().map->tilemap.begin(), s.g().map->tilemap.end());
  const std::vector<uint8_t> colours(s.g().map->classmap.begin(), s.g().map->classmap.end());
  kv::mapview* view = s.form->openview();
  fs::copy_file("maps/Random.kvmap", "maps/Saved.map.kvmap");
  s.dialogs.view.mapname = QStringLiteral("maps/Saved.map.kvmap");
  view->findChild<QAction*>(QStringLiteral("openaction"))->trigger();
  QVERIFY2(s.dialogs.view.errors.empty(), s.dialogs.view.errors.empty() ? "" : qPrintable(s.dialogs.view.errors[0]));
  QCOMPARE(s.dialogs.view.mapsfolder, QDir::current().absoluteFilePath(QStringLiteral("maps")));
  const kv::genmap* shown = view->canvas()->map();
  QVERIFY(shown != &*s.g().map);
  QCOMPARE(std::vector<uint16_t>(shown->tilemap.begin(), shown->tilemap.end()), tiles);
  QCOMPARE(std::vector<uint8_t>(shown->classmap.begin(), shown->classmap.end()), colours);
  QVERIFY(view->windowTitle().contains(u("Saved.map.kvmap")));
  // Its pictures are named after the file, not the window's map.
  s.dialogs.view.picturename = QStringLiteral("saved.png");
  s.dialogs.view.tilesize = 1;
  view->findChild<QAction*>(QStringLiteral("savemapaction"))->trigger();
  QCOMPARE(s.dialogs.view.suggested, u("Saved.map.png"));
  // Its classes are read with the map type it was made with.
  QVERIFY(view->canvas()->describe(QPoint(0, 0)).contains(expectedclass(*s.g().map, 0)));
  // A file that is no map is refused and the view keeps the map it shows.
  kvtest::writefile("bad.kvmap", std::string("no map"));
  s.dialogs.view.mapname = QStringLiteral("bad.kvmap");
  view->findChild<QAction*>(QStringLiteral("openaction"))->trigger();
  QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
  QCOMPARE(view->canvas()->map(), shown);
}

int main(int argc, char** argv) { return kvtest::runuitest<mapviewtest>(argc, argv); }


void mapviewtest::viewactionsthatcanrun() {
  session s(true, true);
  s.open();
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  const auto action = [&](const char* name) { return view->findChild<QAction*>(QString::fromLatin1(name)); };
  // No map yet: no picture of it.
  QVERIFY(!action("saveviewaction")->isEnabled());
  QVERIFY(!action("savemapaction")->isEnabled());
  s.click("dobtn");
  QVERIFY(action("saveviewaction")->isEnabled());
  QVERIFY(action("savemapaction")->isEnabled());

  // While the main window makes a map, the view's commands wait, disabled.
  s.type("inpxsiz", u("2048"));
  s.type("inpysiz", u("2048"));
  bool seenbusy = false, enabledwhilebusy = false;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (!s.form->work().busy()) return;
    seenbusy = true;
    for (const char* name : {"saveviewaction", "savemapaction", "openaction"})
      enabledwhilebusy = enabledwhilebusy || action(name)->isEnabled();
  });
  watcher.start();
  s.click("dobtn");
  watcher.stop();
  QVERIFY(seenbusy);
  QVERIFY(!enabledwhilebusy);
  QVERIFY(action("savemapaction")->isEnabled());

  // Too large a picture is refused in the window's words, before a file is asked for.
  s.dialogs.view.tilesize = 16;
  action("savemapaction")->trigger();
  QCOMPARE(s.dialogs.view.picturesasked, 0);
  QCOMPARE(s.dialogs.view.errors.size(), size_t(1));
  QVERIFY2(s.dialogs.view.errors[0].contains(u("выберите меньше точек на клетку")), qPrintable(s.dialogs.view.errors[0]));
  QVERIFY(!s.dialogs.view.errors[0].contains(u("--tile-size")));

  // The maps folder, from the view's toolbar and from the preview's menu.
  const QString maps = QDir::current().absoluteFilePath(QStringLiteral("maps"));
  action("openmapsaction")->trigger();
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    menu->findChild<QAction*>(QStringLiteral("openmapsaction"))->trigger();
    menu->close();
  });
  emit s.find<QLabel>("Image1")->customContextMenuRequested(QPoint(10, 10));
  QCOMPARE(s.dialogs.view.openedfolders, std::vector<QString>({maps, maps}));
}

void mapviewtest::viewbesidethewindow_data() {
  QTest::addColumn<QRect>("area");   // the screen in the window's pixels
  QTest::addColumn<QSize>("frame");  // what a window manager adds round a window
  QTest::addColumn<QPoint>("opened");  // where the main window's frame opened, from the area's centre
  // At 144 DPI Qt draws every window half as large again: the screen holds
  // two thirds as many of the window's pixels.
  for (const int dpi : {96, 144})
    for (const QSize screen : {QSize(1280, 720), QSize(1366, 768), QSize(1600, 1000), QSize(1920, 1080), QSize(2560, 1440)})
      for (const QSize frame : {QSize(0, 0), QSize(4, 30)})
        for (const QPoint opened : {QPoint(0, 0), QPoint(-2000, -2000), QPoint(2000, 2000)}) {
          const QString name = QStringLiteral("%1x%2 at %3 dpi, frame %4, opened %5,%6")
                                   .arg(screen.width()).arg(screen.height()).arg(dpi).arg(frame.height())
                                   .arg(opened.x()).arg(opened.y());
          QTest::newRow(qPrintable(name)) << QRect(QPoint(0, 0), screen * 96 / dpi) << frame * 96 / dpi << opened;
        }
}

void mapviewtest::viewbesidethewindow() {
  QFETCH(QRect, area);
  QFETCH(QSize, frame);
  QFETCH(QPoint, opened);
  const QSize mainsize = QSize(767, 185) + frame;
  // Centred, or pushed against a corner of the area.
  QRect main(area.center() - QPoint(mainsize.width() / 2, mainsize.height() / 2) + opened, mainsize);
  main.moveLeft(std::clamp(main.left(), area.left(), area.right() + 1 - main.width()));
  main.moveTop(std::clamp(main.top(), area.top(), area.bottom() + 1 - main.height()));
  const QSize smallest = QSize(480, 320) + frame;
  const kv::viewplacement p = kv::placeview(area, main, smallest);
  const QRect mainafter = p.main ? QRect(*p.main, main.size()) : main;
  QVERIFY(area.contains(p.view));
  QVERIFY(area.contains(mainafter));
  QVERIFY(!p.view.intersects(mainafter));
  // Real room: at least 55 % of the screen each way, at most nine tenths.
  QVERIFY2(p.view.width() * 100 >= area.width() * 55 && p.view.height() * 100 >= area.height() * 55,
           qPrintable(QStringLiteral("%1 x %2").arg(p.view.width()).arg(p.view.height())));
  QVERIFY(p.view.width() <= area.width() * 9 / 10 && p.view.height() <= area.height() * 9 / 10);
  // Moved only along its column, to the top edge.
  if (p.main) QCOMPARE(*p.main, QPoint(main.left(), area.top()));
}

#include "mapview_test.moc"

namespace {

// The frame columns whose every row over the picture is c, and the rows
// whose every column is.
std::pair<QList<int>, QList<int>> fulllines(const QImage& frame, QRect picture, uint32_t c) {
  QList<int> cols, rows;
  for (int x = picture.left(); x <= picture.right(); ++x) {
    bool all = true;
    for (int y = picture.top(); y <= picture.bottom() && all; ++y) all = frame.pixel(x, y) == c;
    if (all) cols << x;
  }
  for (int y = picture.top(); y <= picture.bottom(); ++y) {
    bool all = true;
    for (int x = picture.left(); x <= picture.right() && all; ++x) all = frame.pixel(x, y) == c;
    if (all) rows << y;
  }
  return {cols, rows};
}

kv::frameplace placeat(int w, int h, int num, int den, int ox, int oy) {
  kv::frameplace at;
  at.mapwidth = w;
  at.mapheight = h;
  at.num = num;
  at.den = den;
  at.ox = ox;
  at.oy = oy;
  return at;
}

// The part of a frame the picture covers.
QRect pictureinframe(const kv::frameplace& at, QSize frame) {
  return QRect(QPoint(static_cast<int>(-at.ox), static_cast<int>(-at.oy)),
               QSize(static_cast<int>(at.picturewidth()), static_cast<int>(at.pictureheight())))
      .intersected(QRect(QPoint(0, 0), frame));
}

}  // namespace

void mapviewtest::axislines_data() {
  QTest::addColumn<int>("sym");
  QTest::addColumn<QSize>("map");
  QTest::addColumn<int>("num");
  QTest::addColumn<int>("den");
  QTest::addColumn<QPoint>("origin");
  QTest::addColumn<QList<int>>("cols");  // in frame pixels
  QTest::addColumn<QList<int>>("rows");
  using kv::symmetry;
  const auto row = [](const char* name, symmetry sym, QSize map, int num, int den, QPoint origin, QList<int> cols,
                      QList<int> rows) {
    QTest::newRow(name) << static_cast<int>(sym) << map << num << den << origin << cols << rows;
  };
  // The middle between two pixels: both beside it; through a pixel: that one.
  row("mirror-x even", symmetry::mirrorx, QSize(112, 80), 8, 1, QPoint(0, 0), {447, 448}, {});
  row("mirror-x odd", symmetry::mirrorx, QSize(111, 80), 8, 1, QPoint(0, 0), {443, 444}, {});
  row("mirror-x one pixel a cell, odd", symmetry::mirrorx, QSize(111, 80), 1, 1, QPoint(0, 0), {55}, {});
  row("mirror-x panned", symmetry::mirrorx, QSize(112, 80), 8, 1, QPoint(100, 30), {347, 348}, {});
  row("mirror-x picture right of the frame's edge", symmetry::mirrorx, QSize(40, 20), 4, 1, QPoint(-10, -5), {89, 90}, {});
  row("mirror-y odd", symmetry::mirrory, QSize(40, 9), 4, 1, QPoint(0, 0), {}, {17, 18});
  row("mirror-y through a pixel", symmetry::mirrory, QSize(40, 9), 1, 1, QPoint(0, 0), {}, {4});
  row("rotate180: the halves' border", symmetry::rotate180, QSize(40, 10), 2, 1, QPoint(0, 0), {}, {9, 10});
  row("mirror-xy", symmetry::mirrorxy, QSize(40, 10), 2, 1, QPoint(0, 0), {39, 40}, {9, 10});
  row("rotate90", symmetry::rotate90, QSize(30, 30), 3, 1, QPoint(0, 0), {44, 45}, {44, 45});
  row("zoomed out", symmetry::mirrorx, QSize(400, 100), 1, 4, QPoint(0, 0), {49, 50}, {});
  row("none", symmetry::none, QSize(40, 10), 2, 1, QPoint(0, 0), {}, {});
}

void mapviewtest::axislines() {
  QFETCH(int, sym);
  QFETCH(QSize, map);
  QFETCH(int, num);
  QFETCH(int, den);
  QFETCH(QPoint, origin);
  QFETCH(QList<int>, cols);
  QFETCH(QList<int>, rows);
  const kv::frameplace at = placeat(map.width(), map.height(), num, den, origin.x(), origin.y());
  QImage frame(1000, 700, QImage::Format_RGB32);
  frame.fill(0xFF000000u);
  kv::landplan plan;
  plan.sym = static_cast<kv::symmetry>(sym);
  kv::axislines(frame, at, plan);
  const auto [gotcols, gotrows] = fulllines(frame, pictureinframe(at, frame.size()), kv::axiscolour);
  QCOMPARE(gotcols, cols);
  QCOMPARE(gotrows, rows);
  // Nothing outside the picture.
  const QRect picture = pictureinframe(at, frame.size());
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (!picture.contains(x, y)) QCOMPARE(frame.pixel(x, y), 0xFF000000u);
}

void mapviewtest::maskoutline_data() {
  QTest::addColumn<QSize>("map");
  QTest::addColumn<int>("num");
  QTest::addColumn<int>("den");
  QTest::addColumn<QPoint>("origin");
  QTest::addColumn<QRect>("light");          // the mask's light pixels, of 4 x 4
  QTest::addColumn<QList<QRect>>("outline");  // in frame pixels
  // The one-pixel edge of a rectangle.
  const auto ring = [](QRect r) {
    return QList<QRect>{QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                        QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())};
  };
  // Each mask pixel covers 2 x 2 cells of an 8 x 8 map: at 4 pixels a cell, 8 x 8 pixels.
  QTest::newRow("zoomed in") << QSize(8, 8) << 4 << 1 << QPoint(0, 0) << QRect(1, 1, 2, 2) << ring(QRect(8, 8, 16, 16));
  QTest::newRow("picture inside the frame") << QSize(8, 8) << 4 << 1 << QPoint(-5, -7) << QRect(1, 1, 2, 2)
                                            << ring(QRect(13, 15, 16, 16));
  QTest::newRow("panned") << QSize(8, 8) << 4 << 1 << QPoint(3, 2) << QRect(1, 1, 2, 2) << ring(QRect(5, 6, 16, 16));
  QTest::newRow("zoomed out") << QSize(16, 16) << 1 << 2 << QPoint(0, 0) << QRect(1, 1, 2, 2) << ring(QRect(2, 2, 4, 4));
  QTest::newRow("one pixel a cell, not square") << QSize(12, 8) << 1 << 1 << QPoint(0, 0) << QRect(1, 1, 2, 2)
                                                << ring(QRect(3, 2, 6, 4));
  // The map's own edge is no border of the mask.
  QTest::newRow("at the map's edge") << QSize(8, 8) << 2 << 1 << QPoint(0, 0) << QRect(0, 0, 2, 4)
                                     << QList<QRect>{QRect(7, 0, 1, 16)};
  QTest::newRow("all light") << QSize(8, 8) << 2 << 1 << QPoint(0, 0) << QRect(0, 0, 4, 4) << QList<QRect>{};
}

void mapviewtest::maskoutline() {
  QFETCH(QSize, map);
  QFETCH(int, num);
  QFETCH(int, den);
  QFETCH(QPoint, origin);
  QFETCH(QRect, light);
  QFETCH(QList<QRect>, outline);
  auto mask = std::make_shared<kv::landmask>();
  mask->width = 4;
  mask->height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mask->light.push_back(light.contains(x, y) ? 1 : 0);
  kv::landplan plan;
  plan.mask = mask;
  const kv::frameplace at = placeat(map.width(), map.height(), num, den, origin.x(), origin.y());
  QImage frame(60, 40, QImage::Format_RGB32);
  frame.fill(0xFF000000u);
  kv::masklines(frame, at, plan);
  // Exactly the light side of each border, nothing else.
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const bool want = std::any_of(outline.begin(), outline.end(), [&](QRect r) { return r.contains(x, y); });
      QVERIFY2((frame.pixel(x, y) == kv::maskcolour) == want, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
    }
}

namespace {

int pixelsof(const QImage& frame, uint32_t c) {
  int n = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) n += frame.pixel(x, y) == c;
  return n;
}

}  // namespace

void mapviewtest::planoverlaysfollowthemap() {
  session s(true, true);
  s.open();
  kvtest::writemask("mask.png", 8, 8, QRect(2, 2, 4, 4));
  s.g().plan.sym = kv::symmetry::mirrorx;
  s.g().plan.mask = kv::readmaskfile("mask.png");
  s.click("dobtn");
  QVERIFY(s.dialogs.errors.empty());
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  const auto action = [&](const char* name) { return view->findChild<QAction*>(QString::fromLatin1(name)); };

  // A map made with a mask and a symmetry shows both at once.
  for (const char* name : {"maskaction", "axesaction"}) {
    QVERIFY(action(name)->isVisible());
    QVERIFY(action(name)->isChecked());
  }
  QImage shown = canvas->picture();
  QVERIFY(pixelsof(shown, kv::maskcolour) > 0);
  QVERIFY(pixelsof(shown, kv::axiscolour) >= canvas->height() / 2);
  action("axesaction")->trigger();
  shown = canvas->picture();
  QCOMPARE(pixelsof(shown, kv::axiscolour), 0);
  QVERIFY(pixelsof(shown, kv::maskcolour) > 0);

  // A map made without them: nothing to draw, no toggles; the axes stay off
  // as the user left them.
  s.g().plan = kv::landplan();
  s.click("dobtn");
  QVERIFY(!action("maskaction")->isVisible());
  QVERIFY(!action("axesaction")->isVisible());
  QVERIFY(!action("axesaction")->isChecked());
  QCOMPARE(pixelsof(canvas->picture(), kv::maskcolour), 0);
}

void mapviewtest::gotocell() {
  session s(true, true);
  s.open();
  s.type("inpxsiz", u("150"));
  s.click("dobtn");
  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  canvas->onetoonezoom();
  QAction* go = view->findChild<QAction*>(QStringLiteral("gotoaction"));
  // Two spin boxes bounded by the map's size; the view centres on the cell.
  {
    kvtest::answermodal<QDialog> answer(
        [&](QDialog* d) {
          auto* x = d->findChild<QSpinBox*>(QStringLiteral("gotox"));
          auto* y = d->findChild<QSpinBox*>(QStringLiteral("gotoy"));
          QCOMPARE(QPoint(x->minimum(), y->minimum()), QPoint(0, 0));
          QCOMPARE(QPoint(x->maximum(), y->maximum()), QPoint(149, 111));
          x->setValue(120);
          y->setValue(60);
          d->accept();
        },
        "gotodialog");
    go->trigger();
    QVERIFY(answer.answered());
  }
  QCOMPARE(canvas->cellat(canvas->rect().center()), std::optional<QPoint>(QPoint(120, 60)));
  QCOMPARE(canvas->centralcell(), QPoint(120, 60));
  // A marker round the cell, shown until the view moves; the picture of the
  // view ("Вид в PNG…") leaves it out.
  QCOMPARE(canvas->marked(), std::optional<QPoint>(QPoint(120, 60)));
  auto markerpixels = [&] {
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage plain = canvas->picture();
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        white += shown.pixel(x, y) != plain.pixel(x, y) && shown.pixel(x, y) == qRgb(255, 255, 255);
    return white;
  };
  QVERIFY(markerpixels() >= 4 * 64);
  canvas->panby(1, 0);
  QCOMPARE(canvas->marked(), std::nullopt);
  QCOMPARE(markerpixels(), 0);
  // Cancelled, it moves nothing; at a corner, the view stops at the map's edge.
  const QPoint origin = canvas->origin();
  {
    kvtest::answermodal<QDialog> answer([](QDialog* d) { d->reject(); }, "gotodialog");
    go->trigger();
    QVERIFY(answer.answered());
  }
  QCOMPARE(canvas->origin(), origin);
  {
    kvtest::answermodal<QDialog> answer(
        [](QDialog* d) {
          d->findChild<QSpinBox*>(QStringLiteral("gotox"))->setValue(0);
          d->findChild<QSpinBox*>(QStringLiteral("gotoy"))->setValue(0);
          d->accept();
        },
        "gotodialog");
    go->trigger();
  }
  QCOMPARE(canvas->origin(), QPoint(0, 0));
}

void mapviewtest::previewclickcentres() {
  session s(true, true);
  s.open();
  s.type("inpxsiz", u("224"));
  s.click("dobtn");
  QLabel* image = s.find<QLabel>("Image1");
  // No view open: a click opens none.
  QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(56, 28));
  QVERIFY(!s.form->view());

  kv::mapview* view = s.form->openview();
  QVERIFY(QTest::qWaitForWindowExposed(view));
  kv::mapcanvas* canvas = view->canvas();
  canvas->onetoonezoom();
  // The preview stretches the 224 x 112 map over its 112 x 112 pixels.
  QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(56, 28));
  QCOMPARE(canvas->centralcell(), QPoint(112, 28));

  // With a saved map open in the view, a click brings the preview's map back.
  s.click("btnsave");
  s.dialogs.view.mapname = QStringLiteral("maps/Random.kvmap");
  view->findChild<QAction*>(QStringLiteral("openaction"))->trigger();
  QVERIFY(canvas->map() != &*s.g().map);
  QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
  QCOMPARE(canvas->map(), &*s.g().map);
  QCOMPARE(canvas->centralcell(), QPoint(40, 100));

  // A double-click still opens the view.
  view->close();
  QTest::mouseDClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
  QVERIFY(view->isVisible());
}
