// The window and map types that break or change while it runs: a type whose
// files cannot be read whole, or whose maps would be broken, stands marked in
// the list and makes no map; one whose tiles serve several kinds of cell
// makes its maps and says so once; a type rebuilt on disk is read again before the
// next map is made or saved, so that what is saved is what kvrand makes.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/typefiles.h"
#include "oddtypes.h"
#include "output/commands.h"
#include "uifixture.h"

namespace fs = std::filesystem;
using kvtest::cp;
using kvtest::previewexists;
using kvtest::u;
using kvtest::writefile;

namespace {

std::string slurp(const fs::path& p) {
  const std::vector<uint8_t> b = kvtest::readfile(p);
  return std::string(b.begin(), b.end());
}

// The fixture's small type (no sheet: it is never saved in these tests) with
// its shore tile 14; waterrange 7 makes its water tiles 10 to 16 and so the
// shore tile one of them.
void writesmalltype(const std::string& stem, const std::string& name, int32_t waterrange = 2) {
  kvtest::writemaptype(stem + ".nfo", name, [&](kv::mapsdbtyp& t) {
    t.waterrange = waterrange;
    t.shoretile[0] = 14;
  });
}

int kvrand(const std::string& args) {
  return std::system((KV_BIN_DIR "/kvrand " + args + " >/dev/null 2>kvrand.err").c_str());
}

// Gives the palette file and the sheet of a bundled type other colours, the
// same in both: a rebuilt type that checks clean.
void recolour(const std::string& stem, uint8_t mask) {
  const fs::path pal = "maps/randomizer/" + stem + ".pal", sheet = "maps/" + stem + "/blocks.bmp";
  std::string p = slurp(pal), s = slurp(sheet);
  for (size_t i = 8; i < 776; ++i) p[i] = static_cast<char>(p[i] ^ mask);
  for (size_t c = 0; c < 256; ++c)
    for (size_t k = 0; k < 3; ++k) s[54 + 4 * c + k] = static_cast<char>(s[54 + 4 * c + k] ^ mask);
  writefile(pal, p);
  writefile(sheet, s);
}

}  // namespace

class typereloadtest : public QObject {
  Q_OBJECT

 private slots:
  void brokentypesstandmarkedandmakenomap();
  void typesofonenameshowtheirfiles();
  void oddtypesmakeandsavetheirmaps();
  void atypebrokenwhileopenisrefusedandcomesback();
  void arebuilttypeissavedasitisnow();
  void acancelledbuildleavesthesettingsarebuildtakes();
};

void typereloadtest::brokentypesstandmarkedandmakenomap() {
  kvtest::session s(false);
  s.dialogs.answer = true;
  writesmalltype("a", "Первый");
  writefile("maps/randomizer/b.nfo", cp("Имя=Сломанный\r\nЗемлеправ=missing.txt\r\n"));
  writesmalltype("c", "Третий");
  writesmalltype("d", "Общий", 7);
  kvtest::writemaptype("e.nfo", "Испорченный", [](kv::mapsdbtyp& t) { t.shoretile[0] = 99; });
  writefile("maps/randomizer/Big.sav", std::string(32, '\x10'));
  s.open();

  const QString missing = u("Тип карты «Сломанный» (b.nfo) не загружен: файл maps/randomizer/missing.txt не "
                            "прочитан (File not found). Подробнее: kvrand check b");
  const QString corrupt = u("Тип карты «Испорченный» (e.nfo) даёт испорченные карты и не используется: "
                            "maps/randomizer/e.shore:1: Берег: the tile 99 is beyond the sheet's 32 tiles (TileN). "
                            "Подробнее: kvrand check e");
  // Start-up shows the input error alone: a type whose maps would be broken
  // is marked in the list, and one sharing tiles is an ordinary type.
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QCOMPARE(s.dialogs.errors[0], u("File not found.\nmaps/randomizer/missing.txt\n\n") + missing);

  // Every type keeps its place, the unusable ones marked; the presets are there.
  QComboBox* typebox = s.find<QComboBox>("typebox");
  QCOMPARE(typebox->count(), 5);
  QCOMPARE(typebox->itemText(0), u("Первый"));
  QCOMPARE(typebox->itemText(1), u("Сломанный (недоступен)"));
  QCOMPARE(typebox->itemText(2), u("Третий"));
  QCOMPARE(typebox->itemText(3), u("Общий"));
  QCOMPARE(typebox->itemText(4), u("Испорченный (недоступен)"));
  QCOMPARE(typebox->itemData(1, Qt::ToolTipRole).toString(), missing);
  QCOMPARE(typebox->itemData(4, Qt::ToolTipRole).toString(), corrupt);
  QVERIFY(typebox->itemData(3, Qt::ToolTipRole).toString().contains(u("14 (воды и берега)")));
  QVERIFY(!typebox->itemData(0, Qt::ToolTipRole).isValid());
  QCOMPARE(typebox->currentIndex(), 0);
  QCOMPARE(s.find<QComboBox>("savbox")->count(), 1);

  for (int broken : {1, 4}) {
    s.choosetype(broken);
    s.click("dobtn");
    QCOMPARE(s.dialogs.errors.back(), broken == 1 ? missing : corrupt);
    QVERIFY(!previewexists());
    QVERIFY(!s.form->state().map);
  }
  const size_t shown = s.dialogs.errors.size();
  QLabel* note = s.find<QLabel>("savednote");
  s.choosetype(2);
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), shown);
  QVERIFY(previewexists());
  QCOMPARE(int(s.form->state().map->maptype), 2);
  QVERIFY(note->isHidden());

  // The type that shares a tile makes its maps, and says once what that costs.
  s.choosetype(3);
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), shown);
  QCOMPARE(int(s.form->state().map->maptype), 3);
  QVERIFY(!note->isHidden());
  QVERIFY(note->text().startsWith(u("Общие тайлы")));
  QVERIFY(s.find<QLabel>("Image1")->toolTip().contains(u("Тип карты «Общий» (d.nfo) рисует одними тайлами")));
  note->hide();
  s.click("dobtn");
  QVERIFY(note->isHidden());
  s.click("btnsave");
  QCOMPARE(s.dialogs.errors.size(), shown);
  QVERIFY(fs::exists("maps/Random.kvmap"));
}

void typereloadtest::typesofonenameshowtheirfiles() {
  kvtest::session s(false);
  writesmalltype("a", "Один");
  writesmalltype("b", "Другой");
  writesmalltype("c", "Один");
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  QComboBox* typebox = s.find<QComboBox>("typebox");
  QCOMPARE(typebox->itemText(0), u("Один (a.nfo)"));
  QCOMPARE(typebox->itemText(1), u("Другой"));
  QCOMPARE(typebox->itemText(2), u("Один (c.nfo)"));

  // Renamed on disk: told apart no more, as the list is read again.
  writesmalltype("c", "Третий");
  s.click("dobtn");
  QCOMPARE(typebox->itemText(0), u("Один"));
  QCOMPARE(typebox->itemText(2), u("Третий"));
}

// The hand-written odd but valid types: each makes the map the core makes
// and saves it in every mode, without an error.
void typereloadtest::oddtypesmakeandsavetheirmaps() {
  kvtest::session s(false);
  s.dialogs.answer = true;  // the classic size question
  kvtest::writeoddtypes();
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  const std::vector<kvtest::oddtype>& corpus = kvtest::oddtypes();
  QCOMPARE(s.find<QComboBox>("typebox")->count(), int(corpus.size()));
  const char* const modes[][2] = {{"chkkva", "rb2cp"}, {"chkkva", "rb2fl"}, {"chkkva", "rb2of"}, {"chkqc", nullptr}};
  for (size_t k = 0; k < corpus.size(); ++k) {
    s.choosetype(int(k));
    s.paste("inpmapn", QString::fromStdString(corpus[k].stem));
    s.click("dobtn");
    QVERIFY2(s.dialogs.errors.empty(), corpus[k].stem.c_str());
    kv::genstate core = s.g();
    core.randseed = static_cast<uint32_t>(core.seed);
    kv::buildgenmap(core);
    QCOMPARE(s.g().map->tilemap, core.map->tilemap);
    QCOMPARE(s.g().map->classmap, core.map->classmap);
    for (const auto& mode : modes) {
      s.click(mode[0]);
      if (mode[1]) s.click(mode[1]);
      s.click("btnsave");
      QVERIFY2(s.dialogs.errors.empty(), corpus[k].stem.c_str());
    }
    for (const char* file : {".kvmap", ".cfg", ".wrl"}) QVERIFY(fs::exists("maps/" + corpus[k].stem + file));
  }
}

void typereloadtest::atypebrokenwhileopenisrefusedandcomesback() {
  kvtest::session s(false);
  s.dialogs.answer = true;
  writesmalltype("a", "Первый");
  writesmalltype("b", "Второй");
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  s.click("dobtn");
  QVERIFY(s.form->state().map);

  const std::string shore = slurp("maps/randomizer/a.shore");
  fs::remove("maps/randomizer/a.shore");
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), size_t(1));
  QVERIFY(s.dialogs.errors[0].contains(u("maps/randomizer/a.shore не прочитан (File not found)")));
  QCOMPARE(s.find<QComboBox>("typebox")->itemText(0), u("Первый (недоступен)"));
  // Nor is the map made before saved with what is left of its type.
  s.click("btnsave");
  QCOMPARE(s.dialogs.errors.size(), size_t(2));
  QVERIFY(!fs::exists("maps/Random.kvmap"));

  writefile("maps/randomizer/a.shore", shore);
  s.click("dobtn");
  QCOMPARE(s.dialogs.errors.size(), size_t(2));
  QCOMPARE(s.find<QComboBox>("typebox")->itemText(0), u("Первый"));
  QVERIFY(s.find<QComboBox>("typebox")->itemData(0, Qt::ToolTipRole).isNull());
  s.click("btnsave");
  QVERIFY(fs::exists("maps/Random.kvmap"));
}

void typereloadtest::arebuilttypeissavedasitisnow() {
  kvtest::session s(false);
  s.dialogs.answer = true;
  fs::copy(KV_SOURCE_DIR "/data/maps", "maps", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  s.open();
  QVERIFY(s.dialogs.errors.empty());
  s.find<QRadioButton>("chkqc")->click();

  // Rebuilt between "Сделать!" and "Сохранить": the map is made again from
  // the type as it is now, its picture with it.
  s.click("dobtn");
  const QImage before = s.preview();
  recolour("temperate", 0x5A);
  s.click("btnsave");
  QVERIFY(s.dialogs.errors.empty());
  QVERIFY(s.preview() != before);
  fs::rename("maps/Random.wrl", "window.wrl");
  QCOMPARE(kvrand("generate --save classic"), 0);
  QCOMPARE(slurp("window.wrl"), slurp("maps/Random.wrl"));

  // Rebuilt before "Сделать!": the preview is kvrand's.
  recolour("temperate", 0xC3);
  s.click("dobtn");
  fs::rename("maps/randomizer/tmpminimap.bmp", "window.bmp");
  QCOMPARE(kvrand("generate"), 0);
  QCOMPARE(slurp("window.bmp"), slurp("maps/randomizer/tmpminimap.bmp"));
  s.click("btnsave");
  fs::rename("maps/Random.wrl", "window.wrl");
  QCOMPARE(kvrand("generate --save classic"), 0);
  QCOMPARE(slurp("window.wrl"), slurp("maps/Random.wrl"));
  QVERIFY(s.dialogs.errors.empty());
}

void typereloadtest::acancelledbuildleavesthesettingsarebuildtakes() {
  kvtest::session s(false, true);
  s.dialogs.answer = true;
  s.open();
  s.find<QRadioButton>("chkqc")->click();
  s.paste("inprndnum", u("3"));
  s.click("dobtn");
  // A larger map, cancelled: the map of seed 3 stays, and so do the settings
  // it is made again with when its type changes on disk.
  s.type("inpxsiz", u("8192"));
  s.type("inpysiz", u("8192"));
  s.paste("inprndnum", u("4"));
  s.clickandcancel("dobtn");
  QCOMPARE(s.g().map->width, 112);
  recolour("temperate", 0x5A);
  s.click("btnsave");
  QVERIFY(s.dialogs.errors.empty());
  fs::rename("maps/Random.wrl", "window.wrl");
  QCOMPARE(kvrand("generate --seed 3 --save classic"), 0);
  QCOMPARE(slurp("window.wrl"), slurp("maps/Random.wrl"));
}

int main(int argc, char** argv) { return kvtest::runuitest<typereloadtest>(argc, argv); }

#include "typereload_test.moc"
