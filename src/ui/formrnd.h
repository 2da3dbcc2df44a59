// The main window: every setting of the generation state in a control, the
// map types and presets loaded at start-up, and the generate and save commands.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "generation/genstate.h"
#include "generation/settings.h"
#include "output/commands.h"
#include "platform/text.h"
#include "ui/appsetup.h"
#include "ui/errortext.h"
#include "ui/formdialogs.h"
#include "ui/settingplaces.h"

class QAction;
class QCloseEvent;
class QMenu;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace kv {

class longwork;
class mapview;
class viewdialogs;

// The preview bitmap at host path file, scaled to size (nearest neighbour);
// a null image when it cannot be read. Reads the bitmap of any map size the
// generator accepts, up to 16384 x 16384 cells.
QImage readpreview(const QString& file, const QSize& size);

class Trndfrm : public QWidget {
  Q_OBJECT

 public:
  // Builds the controls and runs start; a start-up error is shown and the
  // window is ready all the same.
  explicit Trndfrm(formdialogs& dialogs, QWidget* parent = nullptr);
  ~Trndfrm() override;

  genstate& state() { return g_; }
  const genstate& state() const { return g_; }

  // The map view, opened by a double-click on the preview or from its
  // context menu; it follows every map made here.
  mapview* openview();
  mapview* view() const { return view_.get(); }
  // The long work of the commands (generation, saving) and its progress.
  longwork& work() const { return *work_; }
  // The files the last save wrote, as shown after it; empty before.
  const std::vector<text>& lastsaved() const { return lastsaved_; }
  // "Дополнительно…": the symmetry, land mask and sea border of the next
  // maps, in a dialog; kept in the state's land plan until changed there.
  void editextras();

  // Event handlers, named for what the user did ("Сделать!" is makeclicked,
  // the map type list typechosen, ...). start: the map types and presets
  // read as the window opens; quit: the window hidden and the program ended.
  void start();
  void quit();
  // Whether the program is to end once the work under way has stopped.
  bool closing() const { return closing_; }
  void closeclicked();
  void makeclicked();
  void redoclicked();
  void saveclicked();
  void nativeclicked();
  void classicclicked();
  void compactclicked();
  void fullclicked();
  void openclicked();
  void typechosen();
  void namechanged();
  // The handlers of every numeric edit and bar (the edit inpxsiz, the bar
  // scrinum, ...), one pair per row of generation/settings.h.
  void editchanged(const settingrow& row);
  void barchanged(const settingrow& row);
  // selected: the position chosen, -1 when the user typed into the box.
  void presetchosen(int selected);
  void loadpresetclicked();
  void savepresetclicked();
  // "Удалить" in the preset list's context menu: preset position index,
  // after a question; the list is read again.
  void deletepreset(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls of one numeric setting: its edit, and its bar if it has one.
  struct settingcontrols {
    const settingrow* row = nullptr;
    const settingplace* place = nullptr;
    QLineEdit* edit = nullptr;
    QScrollBar* bar = nullptr;
  };

  class windowchoices final : public userchoices {
   public:
    explicit windowchoices(Trndfrm& form) : form_(form) {}
    bool confirmclassicsize(const text& question) override;

   private:
    Trndfrm& form_;
  };

  void buildcontrols();
  // The groups of controls, each at its fixed place, and the note over the preview.
  void buildtypegroup();
  void buildpresetgroup();
  void buildsettingsgroup();
  void buildpreviewgroup();
  void buildsavednote();
  void connecthandlers();
  void settaborder();
  void makesettingcontrols();
  const settingcontrols& controlsof(const settingrow& row) const;
  // Shows a setting's value in its bar, or in its edit when it has none.
  void showsetting(const settingrow& row);
  void listpresets();
  void showpreview();
  // makemap on a copy of the state in a worker thread; the map moves into the
  // state only once it is complete, so a cancel keeps the previous one.
  void generate();
  // makemap on built (settings and catalogue) as generate does.
  void build(genstate built);
  // Map type k's item in the list: its name, marked when it cannot be used.
  void showtypeitem(size_t k);
  // Reads again the map types whose files changed on disk, and shows them.
  void refreshtypes();
  // refreshtypes; when the map's type was read again since the map was
  // made, the map is made again from the same settings and seed.
  void followtype();
  // Tells the map view (if open) about the map now in the state.
  void mapchanged();
  // A click on the preview at (x, y) of it: the view shows that cell in its middle.
  void previewclicked(QPoint at);
  // replaced: a map of the same name was there before.
  void showsaved(const std::vector<text>& saved, bool replaced);
  // Two lines over the lower edge of the preview for a few seconds.
  void shownote(const QString& first, const QString& second);
  // After a map is made: the first time a map of a type with a caveat is
  // made, a note says so (the type's tooltip has the whole text).
  void tellcaveat();
  void previewmenu(const QPoint& at);
  // The context menu of the preset box's field (its own edit items and
  // "Удалить" for the preset chosen) and of its list (for the item at the
  // mouse).
  void presetmenu(const QPoint& at);
  void presetlistmenu(const QPoint& at);
  QAction* deleteaction(QMenu& menu, int index);
  // Fills the preset box anew with no preset chosen.
  void relistpresets();
  // The absolute host path of preset name's file.
  QString presetfile(const text& name) const;
  void setstayontop(bool on);
  // The classic size question, asked for the save's worker: the box opens
  // without waiting, and answered carries the answer back, once.
  void askclassicsize(const text& question, std::shared_ptr<std::promise<bool>> answered);
  // Gives the open classic size question its answer and closes its box.
  void answerclassicsize(bool yes);
  // A Yes/No question above the window, which leaves stay-on-top meanwhile.
  bool ask(const QString& question);
  // Runs one command (longwork::command) holding the workspace lock.
  void command(const std::function<void()>& f);
  // Closing while work runs: the question, once; "Да" stops the work and
  // ends the program as soon as it has stopped.
  void askclose();
  // Closes the map view and ends the program.
  void endsession();

  formdialogs& dialogs_;
  genstate g_;
  // The text of the preset box was typed (or set by "Сохр"), not chosen: the
  // box's own matching of that text to an item when the field is left or
  // Enter is pressed is no choice and selects nothing.
  bool typedpreset_ = false;
  windowchoices choices_;
  std::vector<settingcontrols> settings_;
  longwork* work_ = nullptr;
  std::unique_ptr<mapview> view_;
  // The settings the map in g_ was made with.
  std::optional<gensettings> madewith_;
  std::vector<text> lastsaved_;
  // "Сохранено: ..." over the lower edge of the preview for a few seconds.
  QLabel* savednote_ = nullptr;
  QTimer* savednotetimer_ = nullptr;
  // The caveats told so far, each once a session.
  std::vector<std::string> caveatstold_;
  // The question of closing during work is open; it was answered "Да".
  bool closeasked_ = false;
  bool closing_ = false;
  // The answer the save's worker waits for while the classic size question is open.
  std::shared_ptr<std::promise<bool>> classicanswer_;

  QGroupBox* formatgroup = nullptr;
  QGroupBox* typegroup = nullptr;
  QGroupBox* previewgroup = nullptr;
  QGroupBox* presetgroup = nullptr;
  QGroupBox* settingsgroup = nullptr;
  QGroupBox* packinggroup = nullptr;
  QComboBox* typelist = nullptr;
  QRadioButton* nativeformat = nullptr;
  QRadioButton* classicformat = nullptr;
  QComboBox* presetbox = nullptr;
  QLabel* presetnamelabel = nullptr;
  QLabel* presetwidthlabel = nullptr;
  QLabel* presetheightlabel = nullptr;
  QPushButton* loadpresetbutton = nullptr;
  QPushButton* savepresetbutton = nullptr;
  QLabel* namecaption = nullptr;
  QLineEdit* nameedit = nullptr;
  QLineEdit* seededit = nullptr;  // the seed setting's edit, which "Переделать" fills
  QPushButton* makebutton = nullptr;
  QRadioButton* compactpacking = nullptr;
  QRadioButton* fullpacking = nullptr;
  QRadioButton* openpacking = nullptr;
  QLabel* preview = nullptr;
  QPushButton* redobutton = nullptr;
  QPushButton* savebutton = nullptr;
  QPushButton* closebutton = nullptr;
};

}  // namespace kv
