#include "ui/formrnd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mapcommands.h"
#include "app/maskfile.h"
#include "app/startup.h"
#include "app/typeguard.h"
#include "generation/progress.h"
#include "output/presets.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "ui/errortext.h"
#include "ui/formwidgets.h"
#include "ui/extrasdialog.h"
#include "ui/filedialogs.h"
#include "ui/longwork.h"
#include "ui/mapview.h"
#include "ui/viewplacement.h"

namespace kv {
namespace {

// The font the window was drawn for is 8-point MS Sans Serif; this pixel size
// of the system's sans-serif font fits every caption into its control.
constexpr int fontpixels = 10;

}  // namespace

// ---- construction ----

void Trndfrm::command(const std::function<void()>& f) {
  // A command runs to its end before the next: the window takes no input
  // while one works, but its own timers and the map view keep running.
  // Nor while the map view draws this window's map into a picture.
  if (view_ && view_->busy()) return;
  struct viewwaits {
    mapview* view;
    explicit viewwaits(mapview* v) : view(v) {
      if (view) view->setmainbusy(true);
    }
    ~viewwaits() {
      if (view) view->setmainbusy(false);
    }
  } waiting(view_.get());
  work_->command([&f] {
    // One run at a time per folder: kvrand or a second window waits or is told.
    workspacelock lock;
    f();
  });
  // Closing was asked for while the work ran, which has now stopped.
  if (closing_) endsession();
}

Trndfrm::Trndfrm(formdialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), choices_(*this) {
  setObjectName(QStringLiteral("rndfrm"));
  setWindowTitle(QString::fromUtf8("Рандомайзер"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(767, 185);
  QFont f = QApplication::font();
  f.setPixelSize(fontpixels);
  // Hinted glyphs are wider on some displays; unhinted ones measure alike everywhere.
  f.setHintingPreference(QFont::PreferNoHinting);
  setFont(f);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  work_ = new longwork(this, dialogs_);

  // Group captions sit on their frame's top line, as on Windows: the frame
  // begins half a caption below the group's top, the caption cuts the line.
  const int captionmiddle = QFontMetrics(font()).height() / 2;
  // A style sheet sets its controls' fonts: the window's is named there too.
  setStyleSheet(QStringLiteral("QWidget { font-size: %2px; } QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
                               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                               " left: 6px; padding: 0px 2px; }")
                    .arg(captionmiddle)
                    .arg(fontpixels));

  buildcontrols();
  settaborder();
  connecthandlers();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }

  command([this] { start(); });
}

Trndfrm::~Trndfrm() {
  // The view draws the map this window owns: it goes first.
  view_.reset();
}

void Trndfrm::buildcontrols() {
  // In the order they were always made, which decides what overlaps what.
  buildtypegroup();
  buildpresetgroup();
  buildsettingsgroup();
  buildpreviewgroup();
  buildsavednote();
}

void Trndfrm::buildtypegroup() {
  typegroup = group(this, "Group2", 2, 0, 161, 111, "Тип карты");
  typelist = place<QComboBox>(typegroup, "typebox", 4, 18, 153, 19);
  typelist->setEditable(false);
  typelist->setItemDelegate(new itemheightdelegate(13, typelist));
  formatgroup = group(typegroup, "Group1", 4, 42, 153, 57, "Формат");
  nativeformat = button<QRadioButton>(formatgroup, "chkkva", 8, 16, 113, 17, "KorvaneA");
  classicformat = button<QRadioButton>(formatgroup, "chkqc", 8, 34, 113, 17, "QorClassic");
  nativeformat->setChecked(true);
}

void Trndfrm::buildpresetgroup() {
  presetgroup = group(this, "Group4", 2, 112, 161, 73, "Загрузить/Сохранить");
  presetbox = new presetcombo(presetgroup, typedpreset_);
  presetbox->setObjectName(QStringLiteral("savbox"));
  presetbox->setGeometry(4, 16, 153, 21);
  presetbox->setEditable(true);
  presetbox->lineEdit()->setMaxLength(INT_MAX);
  // Typing must not add items or complete names: the box lists the files.
  presetbox->setInsertPolicy(QComboBox::NoInsert);
  presetbox->setCompleter(nullptr);
  presetbox->setValidator(new cp1251validator(presetbox));
  presetnamelabel = label(presetgroup, "lblnm", 4, 40, "Имя");
  presetwidthlabel = label(presetgroup, "lblx", 4, 56, "X");
  presetheightlabel = label(presetgroup, "lbly", 44, 56, "Y");
  loadpresetbutton = button<QPushButton>(presetgroup, "btnld", 88, 54, 33, 14, "Загр");
  savepresetbutton = button<QPushButton>(presetgroup, "btnsv", 122, 54, 33, 14, "Сохр");
}

void Trndfrm::buildsettingsgroup() {
  settingsgroup = group(this, "Group5", 169, 0, 472, 185, "Настройки");
  namecaption = label(settingsgroup, "text2", 4, 17, "Имя:");
  nameedit = edit(settingsgroup, "inpmapn", 4, 32, 211, 21, "Random");
  nameedit->setValidator(new cp1251validator(nameedit));
  makesettingcontrols();
  makebutton = button<QPushButton>(settingsgroup, "dobtn", 360, 164, 65, 17, "Сделать!");
  packinggroup = group(settingsgroup, "Group6", 225, 10, 138, 63, "Режим генерации");
  compactpacking = button<QRadioButton>(packinggroup, "rb2cp", 3, 13, 130, 16, "Компактный формат");
  fullpacking = button<QRadioButton>(packinggroup, "rb2fl", 3, 28, 130, 16, "Полный формат");
  openpacking = button<QRadioButton>(packinggroup, "rb2of", 3, 43, 130, 16, "Открытый формат");
  compactpacking->setChecked(true);
}

void Trndfrm::buildpreviewgroup() {
  previewgroup = group(this, "Group3", 641, 0, 121, 185, " ");
  preview = place<QLabel>(previewgroup, "Image1", 4, 8, 112, 112);
  redobutton = button<QPushButton>(previewgroup, "btnredo", 4, 120, 113, 17, "Переделать");
  savebutton = button<QPushButton>(previewgroup, "btnsave", 4, 140, 113, 17, "Сохранить");
  closebutton = button<QPushButton>(previewgroup, "btnclose", 4, 160, 113, 17, "Закрыть");

  // The preview opens the map view: a double-click, or its context menu.
  preview->installEventFilter(this);
  preview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(preview, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) { previewmenu(at); });
}

void Trndfrm::buildsavednote() {
  // After a save: which files were written, over the lower edge of the
  // preview, for a few seconds; the full list stays on the preview's tooltip.
  savednote_ = new QLabel(previewgroup);
  savednote_->setObjectName(QStringLiteral("savednote"));
  const int noteheight = 2 * QFontMetrics(font()).height() + 2;
  savednote_->setGeometry(preview->x(), preview->y() + preview->height() - noteheight, preview->width(), noteheight);
  savednote_->setAlignment(Qt::AlignCenter);
  savednote_->setAutoFillBackground(true);
  QPalette notepalette = savednote_->palette();
  notepalette.setColor(QPalette::Window, QColor(255, 255, 225));
  notepalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  savednote_->setPalette(notepalette);
  savednote_->setAttribute(Qt::WA_TransparentForMouseEvents);
  savednote_->hide();
  savednotetimer_ = new QTimer(this);
  savednotetimer_->setSingleShot(true);
  savednotetimer_->setInterval(5000);
  connect(savednotetimer_, &QTimer::timeout, savednote_, &QWidget::hide);
}

void Trndfrm::makesettingcontrols() {
  for (const settingrow& row : numericsettings()) {
    settingcontrols c;
    const settingplace& spot = placeof(row);
    c.row = &row;
    c.place = &spot;
    c.edit = edit(settingsgroup, spot.editname, spot.left, spot.top, spot.width, 21,
                  std::to_string(row.startvalue).c_str());
    if (spot.barname) {
      c.bar = place<horizontalbar>(settingsgroup, spot.barname, 40, spot.top, 328, 17);
      c.bar->setRange(0, spot.upper);
      c.bar->setSingleStep(1);
      c.bar->setPageStep(1);
      c.bar->setValue(row.startvalue);
      // Scroll bars take part in the tab order and follow the arrow keys.
      c.bar->setFocusPolicy(Qt::StrongFocus);
    }
    label(settingsgroup, spot.labelname, spot.labelleft, spot.top + 2, spot.caption);
    if (row.member == &gensettings::seed) seededit = c.edit;
    // The widest value each edit is for: a count up to its bar's end, a side
    // of the largest map, any seed.
    const QString widest = spot.barname ? QString::number(spot.upper)
                           : row.member == &gensettings::seed ? QStringLiteral("-2147483648")
                                                           : QStringLiteral("16384");
    fitwidest(c.edit, widest);
    settings_.push_back(c);
  }
  // The edits beside the bars stand 16 pixels apart and are 21 high, so each
  // overlaps the next. Stacked from the top row down, an edit covers only the
  // lower border of the one above it, never its text.
  std::vector<QLineEdit*> edits;
  for (const settingcontrols& c : settings_) edits.push_back(c.edit);
  std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
  for (QLineEdit* e : edits) e->raise();
}

const Trndfrm::settingcontrols& Trndfrm::controlsof(const settingrow& row) const {
  for (const settingcontrols& c : settings_)
    if (c.row == &row) return c;
  throw std::logic_error("no controls for a setting");
}

void Trndfrm::settaborder() {
  // The edits of the edit and bar pairs from the top, their bars, then the
  // edits alone.
  std::vector<const settingcontrols*> pairs, alone;
  for (const settingcontrols& c : settings_) (c.bar ? pairs : alone).push_back(&c);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const settingcontrols* a, const settingcontrols* b) { return a->place->top < b->place->top; });
  std::vector<QWidget*> order = {typelist, nativeformat, classicformat, redobutton, savebutton, closebutton, nameedit};
  for (const settingcontrols* c : pairs) order.push_back(c->edit);
  for (const settingcontrols* c : pairs) order.push_back(c->bar);
  for (const settingcontrols* c : alone) order.push_back(c->edit);
  order.insert(order.end(), {makebutton, compactpacking, fullpacking, openpacking, presetbox, loadpresetbutton, savepresetbutton});
  for (size_t i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void Trndfrm::connecthandlers() {
  connect(closebutton, &QPushButton::clicked, this, [this] { closeclicked(); });
  connect(makebutton, &QPushButton::clicked, this, [this] { makeclicked(); });
  connect(redobutton, &QPushButton::clicked, this, [this] { redoclicked(); });
  connect(savebutton, &QPushButton::clicked, this, [this] { saveclicked(); });
  connect(nativeformat, &QRadioButton::clicked, this, [this] { nativeclicked(); });
  connect(classicformat, &QRadioButton::clicked, this, [this] { classicclicked(); });
  connect(compactpacking, &QRadioButton::clicked, this, [this] { compactclicked(); });
  connect(fullpacking, &QRadioButton::clicked, this, [this] { fullclicked(); });
  connect(openpacking, &QRadioButton::clicked, this, [this] { openclicked(); });
  // activated: chosen by the user; a selection made by the program raises nothing.
  connect(typelist, &QComboBox::activated, this, [this] { typechosen(); });
  connect(nameedit, &QLineEdit::textChanged, this, [this] { namechanged(); });
  for (const settingcontrols& c : settings_) {
    const settingrow& row = *c.row;
    connect(c.edit, &QLineEdit::textChanged, this, [this, &row] { editchanged(row); });
    // valueChanged comes only when the position really moves.
    if (c.bar) connect(c.bar, &QScrollBar::valueChanged, this, [this, &row] { barchanged(row); });
  }
  connect(presetbox, &QComboBox::activated, this, [this](int position) {
    if (!typedpreset_) presetchosen(position);
  });
  connect(presetbox->lineEdit(), &QLineEdit::textEdited, this, [this] {
    typedpreset_ = true;
    presetchosen(-1);
  });
  presetbox->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(presetbox->lineEdit(), &QLineEdit::customContextMenuRequested, this, [this](const QPoint& at) { presetmenu(at); });
  presetbox->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(presetbox->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { presetlistmenu(at); });
  connect(loadpresetbutton, &QPushButton::clicked, this, [this] { loadpresetclicked(); });
  connect(savepresetbutton, &QPushButton::clicked, this, [this] { savepresetclicked(); });
}

// ---- start and end ----

void Trndfrm::start() {
  std::vector<text> presetnames;
  startupnotes notes;
  // A preset's error ends the start-up; the lists show what was read up to
  // it, with no selection: adding the first item selects it, so that is
  // taken back.
  auto fill = [&] {
    for (size_t k = 0; k < g_.maptypes.size(); ++k) {
      typelist->addItem(QString());
      showtypeitem(k);
    }
    for (const text& name : presetnames) presetbox->addItem(decode(name));
  };
  try {
    notes = startup(g_, &presetnames);
  } catch (...) {
    fill();
    typelist->setCurrentIndex(-1);
    presetbox->setCurrentIndex(-1);
    throw;
  }
  fill();
  typelist->setCurrentIndex(typelist->count() > 0 ? 0 : -1);
  presetbox->setCurrentIndex(presetbox->count() > 0 ? 0 : -1);

  // The first input error as the platform words it, then why each type that
  // cannot be used is left out.
  QString message;
  if (notes.typeerror) {
    try {
      std::rethrow_exception(notes.typeerror);
    } catch (const std::exception& e) {
      message = errortext(e);
    }
  }
  // A type that loaded but would break its maps is only marked in the list
  // and refused where it is used.
  for (const mapsdbtyp& t : g_.maptypes)
    if (!t.unusable.empty() && !t.breaksmaps)
      message += (message.isEmpty() ? QString() : QStringLiteral("\n\n")) + QString::fromStdString(t.unusable);
  if (!message.isEmpty()) dialogs_.showerror(this, message);
}

void Trndfrm::showtypeitem(size_t k) {
  const mapsdbtyp& t = g_.maptypes[k];
  const int position = static_cast<int>(k);
  const bool usable = t.unusable.empty();
  // Marked, not left out: list position k stays type k.
  // Two types of one name are told apart by their description files.
  const bool named = std::count_if(g_.maptypes.begin(), g_.maptypes.end(),
                                   [&](const mapsdbtyp& o) { return o.listname == t.listname; }) > 1;
  typelist->setItemText(position, decode(t.listname) +
                                     (named ? QStringLiteral(" (%1)").arg(decode(t.sourcefile)) : QString()) +
                                     (usable ? QString() : QString::fromUtf8(" (недоступен)")));
  const std::string& tip = usable ? t.caveat : t.unusable;
  typelist->setItemData(position, tip.empty() ? QVariant() : QVariant(QString::fromStdString(tip)), Qt::ToolTipRole);
  typelist->setItemData(position, usable ? QVariant() : QVariant::fromValue(QBrush(Qt::gray)), Qt::ForegroundRole);
}

void Trndfrm::refreshtypes() {
  // A name changed in one type can make or end a pair of names: every item anew.
  if (!reloadchanged(g_).empty())
    for (size_t k = 0; k < g_.maptypes.size(); ++k) showtypeitem(k);
}

void Trndfrm::quit() {
  hide();
  dialogs_.endprogram();
}

void Trndfrm::closeEvent(QCloseEvent* event) {
  // Closing throws the work under way away: the user is asked first. This
  // may run inside the work's own event loop, so nothing waits here for the
  // answer: the window stays until the work has stopped.
  if (work_->busy() || closeasked_ || closing_) {
    event->ignore();
    askclose();
    return;
  }
  event->accept();
  endsession();
}

void Trndfrm::askclose() {
  if (closeasked_ || closing_) return;  // asked once; the question is still open
  closeasked_ = true;
  work_->hold(true);
  dialogs_.asklater(this, QString::fromUtf8(apptitle), QString::fromUtf8("Идёт работа. Прервать её и закрыть программу?"),
                    [this](bool yes) {
                      closeasked_ = false;
                      work_->hold(false);
                      if (!yes) return;
                      closing_ = true;
                      // Work under way stops at its next step, replacing
                      // nothing (a save waiting for the classic size answer
                      // is told No); command() then ends the program.
                      answerclassicsize(false);
                      if (work_->busy()) {
                        work_->cancel();
                      } else {
                        endsession();
                      }
                    },
                    "closequestion", true);
}

void Trndfrm::endsession() {
  closing_ = true;
  if (view_) {
    // A picture the view draws is thrown away too, rather than finished first.
    view_->cancelwork();
    view_->close();
  }
  quit();
}

void Trndfrm::closeclicked() { quit(); }

// ---- commands ----

void Trndfrm::generate() {
  // The mask picture is read again, so that a map follows the picture as it
  // is edited; one that cannot be read any more is refused before anything
  // is made.
  if (g_.plan.mask) {
    try {
      g_.plan.mask = readmaskfile(std::filesystem::path(g_.plan.mask->source));
    } catch (const ioerror& e) {
      throw refusal(userfileerror(e).toStdString());
    }
  }
  // A size or map type the generator refuses changes nothing, the map included.
  checkgenerate(g_);
  build(buildstate(g_, g_));
}

void Trndfrm::build(genstate built) {
  try {
    work_->run([&built](progress* report) {
      built.report = report;
      makemap(built);
    });
  } catch (const cancelled&) {
    throw;  // the previous map stays
  } catch (...) {
    // As when a build fails in place: no map to save until the next one.
    g_.map.reset();
    mapchanged();
    throw;
  }
  built.report = nullptr;
  // A cancelled build leaves the previous map and what it was made with.
  madewith_ = static_cast<const gensettings&>(built);
  adoptmap(g_, std::move(built));
  mapchanged();
}

void Trndfrm::followtype() {
  refreshtypes();
  if (!g_.map || !madewith_ || g_.map->maptype >= g_.maptypes.size()) return;
  const mapsdbtyp& now = g_.maptypes[g_.map->maptype];
  if (g_.map->type.stamps == now.stamps) return;
  // The type was read again since the map was made: the same settings and
  // seed make the map anew from it, so that its tiles, palette and sheet
  // belong together.
  genstate again = buildstate(*madewith_, g_);
  checkgenerate(again);
  build(std::move(again));
  showpreview();
}

void Trndfrm::makeclicked() {
  command([this] {
    refreshtypes();
    generate();
    showpreview();
    tellcaveat();
  });
}

void Trndfrm::redoclicked() {
  command([this] {
    settext(seededit, decode(numtext(freshseed(g_))));
    refreshtypes();
    generate();
    showpreview();
    tellcaveat();
  });
}

void Trndfrm::saveclicked() {
  command([this] {
    followtype();
    // The worker reads the state while the window takes no input, so
    // nothing changes it meanwhile.
    std::vector<text> saved;
    // "Сохранить" replaces a map of the same name without asking; the note
    // says that it did.
    bool replacing = false;
    for (const text& target : savetargets(g_)) replacing = replacing || fileexists(target);
    struct unhook {
      genstate& g;
      ~unhook() { g.report = nullptr; }
    } done{g_};
    work_->run([this, &saved](progress* report) {
      g_.report = report;
      saved = savecommand(g_, choices_);
    });
    showsaved(saved, replacing);
  });
}

void Trndfrm::showsaved(const std::vector<text>& saved, bool replaced) {
  lastsaved_ = saved;
  if (saved.empty()) return;  // the classic size question was answered No
  QStringList files;
  for (const text& file : saved)
    files << QFileInfo(QString::fromStdString(hostpath(file).string())).absoluteFilePath();
  const QString what = QString::fromUtf8(replaced ? "Заменено:" : "Сохранено:");
  // Two lines over the preview's lower edge: that it happened, and where; the
  // start of a long path gives way, so the name and its folder stay in sight.
  // A map of several files is named once, with their number. The tooltip has
  // every path whole.
  if (files.size() == 1) {
    shownote(what, files[0]);
  } else {
    shownote(QString(what).replace(QLatin1Char(':'), QStringLiteral(" (%1):").arg(files.size())),
             QFileInfo(files[0]).absoluteDir().filePath(decode(g_.mapname)));
  }
  const QString tip = what + QLatin1Char('\n') + files.join(QLatin1Char('\n'));
  preview->setToolTip(tip);
  savebutton->setToolTip(tip);
}

void Trndfrm::shownote(const QString& first, const QString& second) {
  const QFontMetrics metrics = savednote_->fontMetrics();
  const int room = savednote_->width() - 4;
  savednote_->setText(metrics.elidedText(first, Qt::ElideRight, room) + QLatin1Char('\n') +
                      metrics.elidedText(second, Qt::ElideLeft, room));
  savednote_->show();
  savednote_->raise();
  savednotetimer_->start();
}

void Trndfrm::tellcaveat() {
  if (!g_.map || g_.map->maptype >= g_.maptypes.size()) return;
  const mapsdbtyp& t = g_.maptypes[g_.map->maptype];
  if (t.caveat.empty() || std::find(caveatstold_.begin(), caveatstold_.end(), t.caveat) != caveatstold_.end())
    return;
  caveatstold_.push_back(t.caveat);
  // The preview is narrow: a short note there, the whole text as the tooltip
  // of the preview and of the type's item in the list.
  shownote(QString::fromUtf8("Общие тайлы"), QString::fromUtf8("см. подсказку"));
  preview->setToolTip(QString::fromStdString(t.caveat));
}

void Trndfrm::mapchanged() {
  if (view_)
    view_->showgenerated(g_.map ? &*g_.map : nullptr, g_.mapsdir, madewith_ ? madewith_->plan : landplan(),
                         madewith_ ? decode(madewith_->mapname) : QString());
}

void Trndfrm::editextras() {
  if (work_->busy()) return;
  extrasdialog dialog(
      g_.plan, [this](QWidget* parent) { return dialogs_.maskfilename(parent, mapsfolderpath(g_.mapsdir)); }, dialogs_,
      this);
  if (dialog.exec() == QDialog::Accepted) g_.plan = dialog.plan();
}

void Trndfrm::previewclicked(QPoint at) {
  if (!view_ || !view_->isVisible() || !g_.map || preview->width() < 1 || preview->height() < 1) return;
  // The preview shows the whole map stretched to its size.
  const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.x()} * g_.map->width / preview->width(), 0, g_.map->width - 1));
  const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.y()} * g_.map->height / preview->height(), 0, g_.map->height - 1));
  // The view may show a saved map: the preview's map comes back into it.
  if (!view_->showsgenerated(&*g_.map)) mapchanged();
  view_->canvas()->centrecell(x, y);
}

mapview* Trndfrm::openview() {
  if (!view_) {
    view_ = std::make_unique<mapview>(dialogs_.forview());
    view_->setcatalogue(&g_.maptypes);
    mapchanged();
    connect(view_.get(), &mapview::extrasasked, this, [this] { editextras(); });
    // Beside the main window, which stays on top: never under it, and whole
    // on the screen. The view's frame is taken to be as thick as the main
    // window's, which the same window manager draws, and a little more (a
    // resizable window may get a grip the fixed main window has not); both
    // windows are placed by their client areas, which every window manager
    // honours alike.
    QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const QRect framed = frameGeometry();
      const QSize frame = framed.size() - size() + QSize(8, 8);
      const QPoint inset = geometry().topLeft() - framed.topLeft();
      const viewplacement place =
          placeview(screen->availableGeometry(), framed, view_->minimumSizeHint().expandedTo(QSize(480, 320)) + frame);
      if (place.main) setGeometry(QRect(*place.main + inset, size()));
      view_->setGeometry(QRect(place.view.topLeft() + inset, place.view.size() - frame));
    }
  }
  view_->show();
  view_->raise();
  view_->activateWindow();
  return view_.get();
}

void Trndfrm::previewmenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("previewmenu"));
  QAction* show = menu.addAction(QString::fromUtf8("Показать карту…"));
  connect(show, &QAction::triggered, this, [this] { openview(); });
  QAction* folder = menu.addAction(QString::fromUtf8("Открыть папку карт"));
  folder->setObjectName(QStringLiteral("openmapsaction"));
  connect(folder, &QAction::triggered, this,
          [this] { dialogs_.forview().openfolder(this, mapsfolderpath(g_.mapsdir)); });
  QAction* extras = menu.addAction(QString::fromUtf8("Дополнительно…"));
  extras->setObjectName(QStringLiteral("extrasaction"));
  connect(extras, &QAction::triggered, this, [this] { editextras(); });
  menu.exec(preview->mapToGlobal(at));
}

bool Trndfrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == preview && event->type() == QEvent::MouseButtonDblClick) {
    openview();
    return true;
  }
  // A click centres the open view on the cell clicked; a double-click still
  // opens it, and its second release centres it there too.
  if (watched == preview && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && preview->rect().contains(mouse->position().toPoint()))
      previewclicked(mouse->position().toPoint());
  }
  return QWidget::eventFilter(watched, event);
}

QImage readpreview(const QString& file, const QSize& size) {
  // Qt refuses to read images above its allocation limit (128 MiB); the
  // largest map's preview needs up to 1 GiB once read (16384 x 16384 pixels
  // at 4 bytes). The limit is raised for this one read only.
  const int previous = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1024);
  QImageReader reader(file, "BMP");
  QImage picture = reader.read();
  QImageReader::setAllocationLimit(previous);
  if (picture.isNull()) return picture;
  // Nearest neighbour keeps single cells sharp.
  return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void Trndfrm::showpreview() {
  const text path = previewpath(g_);
  if (!fileexists(path)) return;
  const QString host = QString::fromStdString(hostpath(path).string());
  QImage picture = readpreview(host, preview->size());
  if (picture.isNull())
    throw refusal("Миникарту не удалось прочитать.\n" + host.toStdString());
  preview->setPixmap(QPixmap::fromImage(picture));
}

bool Trndfrm::windowchoices::confirmclassicsize(const text& question) {
  // Asked from the save's worker thread, which waits here for the answer;
  // the box belongs to the window's thread, whose loop nothing holds up.
  auto answered = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = answered->get_future();
  Trndfrm* form = &form_;
  QMetaObject::invokeMethod(
      form, [form, question, answered] { form->askclassicsize(question, answered); }, Qt::QueuedConnection);
  return answer.get();
}

void Trndfrm::askclassicsize(const text& question, std::shared_ptr<std::promise<bool>> answered) {
  classicanswer_ = std::move(answered);
  // The box must not end up below the window: leave stay-on-top while it is
  // open. No progress over it either.
  setstayontop(false);
  work_->hold(true);
  dialogs_.asklater(this, QString::fromUtf8("Внимание"), QString::fromStdString(questionforshow(question)),
                    [this](bool yes) { answerclassicsize(yes); }, "classicquestion", false);
}

void Trndfrm::answerclassicsize(bool yes) {
  if (!classicanswer_) return;
  const std::shared_ptr<std::promise<bool>> answered = std::move(classicanswer_);
  classicanswer_.reset();
  work_->hold(false);
  setstayontop(true);
  // Answered by closing the program: its box goes too.
  for (QMessageBox* box : findChildren<QMessageBox*>(QStringLiteral("classicquestion")))
    if (box->isVisible()) box->reject();
  answered->set_value(yes);
}

bool Trndfrm::ask(const QString& question) {
  // The box must not end up below the window: leave stay-on-top while it is open.
  setstayontop(false);
  bool yes = false;
  try {
    yes = dialogs_.askyesno(this, QString::fromUtf8("Внимание"), question);
  } catch (...) {
    setstayontop(true);
    throw;
  }
  setstayontop(true);
  return yes;
}

void Trndfrm::setstayontop(bool on) {
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  // setWindowFlags would hide the window; tell the window system directly.
  overrideWindowFlags(flags);
  if (QWindow* window = windowHandle()) window->setFlags(flags);
}

// ---- format, packing, map type ----

void Trndfrm::nativeclicked() {
  classicformat->setChecked(false);
  packinggroup->setEnabled(true);
  compactpacking->setEnabled(true);
  fullpacking->setEnabled(true);
  openpacking->setEnabled(true);
  g_.outformat = mapformat::native;
}

void Trndfrm::classicclicked() {
  nativeformat->setChecked(false);
  packinggroup->setEnabled(false);
  compactpacking->setEnabled(false);
  fullpacking->setEnabled(false);
  openpacking->setEnabled(false);
  g_.outformat = mapformat::classic;
}

void Trndfrm::compactclicked() { g_.packmode = packing::compact; }
void Trndfrm::fullclicked() { g_.packmode = packing::full; }
void Trndfrm::openclicked() { g_.packmode = packing::open; }

void Trndfrm::typechosen() { g_.maptype = static_cast<uint8_t>(typelist->currentIndex()); }

// ---- edits and bars ----

void Trndfrm::namechanged() { g_.mapname = encode(nameedit->text()); }
void Trndfrm::editchanged(const settingrow& row) {
  const settingcontrols& c = controlsof(row);
  int32_t& setting = g_.*row.member;
  setting = textnumber(encode(c.edit->text()));
  if (!c.bar) return;
  if (setting > c.place->upper) {
    setting = c.place->upper;
    // Runs this handler again, nested, with the clamped text.
    settext(c.edit, decode(numtext(c.place->upper)));
  }
  // The bar clamps to 0 ... upper and, when it moves, its handler rewrites
  // the setting and the edit with its position.
  c.bar->setValue(setting);
}

void Trndfrm::barchanged(const settingrow& row) {
  const settingcontrols& c = controlsof(row);
  int32_t& setting = g_.*row.member;
  setting = c.bar->value();
  settext(c.edit, decode(numtext(setting)));
}

void Trndfrm::showsetting(const settingrow& row) {
  const settingcontrols& c = controlsof(row);
  if (c.bar) {
    c.bar->setValue(g_.*row.member);
  } else {
    settext(c.edit, decode(numtext(g_.*row.member)));
  }
}

// ---- presets ----

void Trndfrm::listpresets() {
  std::vector<text> names;
  try {
    loadpresets(g_, names);
  } catch (...) {
    for (const text& name : names) presetbox->addItem(decode(name));
    throw;
  }
  for (const text& name : names) presetbox->addItem(decode(name));
}

void Trndfrm::presetchosen(int selected) {
  g_.presetindex = selected;
  const QString name = (selected >= 0 && selected < presetbox->count()) ? presetbox->itemText(selected) : QString();
  setlabel(presetnamelabel, QString::fromUtf8("Имя:") + name);
  const presettyp* p = selectedpreset(g_);
  setlabel(presetwidthlabel, QStringLiteral("X:") + (p ? decode(numtext(p->width)) : QString()));
  setlabel(presetheightlabel, QStringLiteral("Y:") + (p ? decode(numtext(p->height)) : QString()));
}

void Trndfrm::loadpresetclicked() {
  command([this] {
    // With the box typed into, no preset is selected and nothing is loaded.
    if (!applypreset(g_)) return;
    for (const settingrow& row : numericsettings())
      if (row.presetfield) showsetting(row);
    g_.mapname = encode(presetbox->currentText());
    settext(nameedit, decode(g_.mapname));
  });
}

void Trndfrm::savepresetclicked() {
  command([this] {
    // "Сохр" replaces a preset of the same name without asking; the note
    // says that it did.
    const bool replacing = fileexists(presetpath(g_, g_.mapname));
    savepreset(g_, presetbox->count());
    relistpresets();
    const int index = g_.presetindex;
    // Shows the text only: no selection, no handler, the labels stay.
    presetbox->setEditText(index >= 0 && index < presetbox->count() ? presetbox->itemText(index) : QString());
    shownote(QString::fromUtf8(replacing ? "Заменено:" : "Сохранено:"), presetfile(g_.mapname));
  });
}

QString Trndfrm::presetfile(const text& name) const {
  return QFileInfo(QString::fromStdString(hostpath(presetpath(g_, name)).string())).absoluteFilePath();
}

void Trndfrm::relistpresets() {
  presetbox->clear();
  presetbox->clearEditText();
  // The refilled box has no selection (its first item would be selected
  // by being added), and its text counts as typed: leaving the field must
  // not select the item it names and rewrite the labels.
  typedpreset_ = true;
  try {
    listpresets();
  } catch (...) {
    presetbox->setCurrentIndex(-1);
    throw;
  }
  presetbox->setCurrentIndex(-1);
}

QAction* Trndfrm::deleteaction(QMenu& menu, int index) {
  QAction* remove = menu.addAction(QString::fromUtf8("Удалить"));
  remove->setObjectName(QStringLiteral("deletepresetaction"));
  remove->setEnabled(index >= 0 && index < presetbox->count() && !work_->busy());
  // After the menu (and the list it may stand over) has closed.
  connect(remove, &QAction::triggered, this, [this, index] {
    presetbox->hidePopup();
    QTimer::singleShot(0, this, [this, index] { deletepreset(index); });
  });
  return remove;
}

void Trndfrm::presetmenu(const QPoint& at) {
  std::unique_ptr<QMenu> menu(presetbox->lineEdit()->createStandardContextMenu());
  menu->setObjectName(QStringLiteral("presetmenu"));
  menu->addSeparator();
  deleteaction(*menu, typedpreset_ ? -1 : g_.presetindex);
  menu->exec(presetbox->lineEdit()->mapToGlobal(at));
}

void Trndfrm::presetlistmenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("presetmenu"));
  deleteaction(menu, presetbox->view()->indexAt(at).row());
  menu.exec(presetbox->view()->viewport()->mapToGlobal(at));
}

void Trndfrm::deletepreset(int index) {
  if (work_->busy() || index < 0 || index >= presetbox->count()) return;
  const text name = encode(presetbox->itemText(index));
  const QString file = presetfile(name);
  if (!ask(QString::fromUtf8("Удалить предустановку «%1»?\nФайл %2 будет удалён.").arg(decode(name), file))) return;
  command([this, &name, &file] {
    deletefile(presetpath(g_, name));
    if (fileexists(presetpath(g_, name))) throw refusal("Предустановку не удалось удалить.\n" + file.toStdString());
    relistpresets();
    presetchosen(-1);
    shownote(QString::fromUtf8("Удалено:"), file);
  });
}

}  // namespace kv
