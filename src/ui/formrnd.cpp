#include "ui/formrnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QWindow>

#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "catalogue/maptypes.h"
#include "generation/presets.h"
#include "generation/random.h"
#include "platform/errors.h"
#include "output/staging.h"
#include "platform/files.h"
#include "platform/lock.h"

namespace kv {

const char* const apptitle = "Korvane map Randomizer";
Trndfrm* rndfrm = nullptr;

namespace {

// The font the window was drawn for is 8-point MS Sans Serif; this pixel size
// of the system's sans-serif font fits every caption into its control.
constexpr int fontpixels = 10;

// Only what Windows-1251 can hold may be typed into the name edits: those
// texts become file names and preset names in Windows-1251.
class cp1251validator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    return tocp1251(input.toStdString()) ? Acceptable : Invalid;
  }
};

// The map-type list shows its items at a fixed height.
class itemheightdelegate : public QStyledItemDelegate {
 public:
  itemheightdelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

// The arrow keys move a horizontal bar the way they point (QScrollBar's
// inverted controls would turn Left into a step up).
class horizontalbar : public QScrollBar {
 public:
  explicit horizontalbar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
      triggerAction(event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
      event->accept();
      return;
    }
    QScrollBar::keyPressEvent(event);
  }
};

// The preset box tells when the user really chooses an item: from its list,
// with the arrow keys or the wheel. Qt's editable box also "chooses" the item
// that matches typed text when the field is left; the window ignores that.
class presetbox : public QComboBox {
 public:
  presetbox(QWidget* parent, bool& typed) : QComboBox(parent), typed_(typed) {}
  void showPopup() override {
    typed_ = false;
    QComboBox::showPopup();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        typed_ = false;
        break;
      default:
        break;
    }
    QComboBox::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    typed_ = false;
    QComboBox::wheelEvent(event);
  }

 private:
  bool& typed_;
};

// Setting an edit to the text it holds must raise no change, so that the
// nested edit and bar handlers come to rest.
void settext(QLineEdit* edit, const QString& value) {
  if (edit->text() != value) edit->setText(value);
}

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
  W* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QGroupBox* group(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption) {
  QGroupBox* box = place<QGroupBox>(parent, name, x, y, w, h);
  box->setTitle(QString::fromUtf8(caption));
  return box;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, const char* caption) {
  QLabel* l = new QLabel(QString::fromUtf8(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(x, y);
  l->adjustSize();
  return l;
}

template <class B>
B* button(QWidget* parent, const char* name, int x, int y, int w, int h, const char* caption) {
  B* b = place<B>(parent, name, x, y, w, h);
  b->setText(QString::fromUtf8(caption));
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h, const char* initial) {
  QLineEdit* e = place<QLineEdit>(parent, name, x, y, w, h);
  e->setMaxLength(INT_MAX);  // the form's edits have no length limit (Qt's default is 32767)
  e->setText(QString::fromUtf8(initial));
  return e;
}

void setlabel(QLabel* l, const QString& caption) {
  l->setText(caption);
  l->adjustSize();
}

}  // namespace

QString decode(const text& t) { return QString::fromStdString(toutf8(t)); }

text encode(const QString& s) {
  std::string utf8 = s.toStdString();
  if (std::optional<text> t = tocp1251(utf8)) return *t;
  return tocp1251lossy(utf8);
}

void setupapplication() {
  QApplication::setApplicationName(QString::fromUtf8(apptitle));
  // One style on every desktop, so that the fixed positions look alike.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
}

// ---- message boxes and program end ----

void formdialogs::showerror(QWidget* window, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(apptitle), message, QMessageBox::Ok,
                  window);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool formdialogs::askyesno(QWidget* window, const QString& caption, const QString& question) {
  QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No,
                  window);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowModality(Qt::WindowModal);
  return box.exec() == QMessageBox::Yes;
}

void formdialogs::endprogram() { QCoreApplication::exit(0); }

// ---- construction ----

template <class F>
void Trndfrm::command(F&& f) {
  try {
    // One run at a time per folder: kvrand or a second window waits or is told.
    workspacelock lock;
    f();
  } catch (const kverror& e) {
    dialogs_.showerror(this, QString::fromStdString(e.usertext()));
  } catch (const std::exception& e) {
    dialogs_.showerror(this, QString::fromStdString(std::string(e.what()) + "."));
  }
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

  buildcontrols();
  settaborder();
  connecthandlers();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }

  command([this] { FormCreate(); });
}

Trndfrm::~Trndfrm() {
  if (rndfrm == this) rndfrm = nullptr;
}

void Trndfrm::buildcontrols() {
  Group2 = group(this, "Group2", 2, 0, 161, 111, "Тип карты");
  typebox = place<QComboBox>(Group2, "typebox", 4, 18, 153, 19);
  typebox->setEditable(false);
  typebox->setItemDelegate(new itemheightdelegate(13, typebox));
  Group1 = group(Group2, "Group1", 4, 42, 153, 57, "Формат");
  chkkva = button<QRadioButton>(Group1, "chkkva", 8, 16, 113, 17, "KorvaneA");
  chkqc = button<QRadioButton>(Group1, "chkqc", 8, 34, 113, 17, "QorClassic");
  chkkva->setChecked(true);

  Group4 = group(this, "Group4", 2, 112, 161, 73, "Загрузить/Сохранить");
  savbox = new presetbox(Group4, typedpreset_);
  savbox->setObjectName(QStringLiteral("savbox"));
  savbox->setGeometry(4, 16, 153, 21);
  savbox->setEditable(true);
  savbox->lineEdit()->setMaxLength(INT_MAX);
  // Typing must not add items or complete names: the box lists the files.
  savbox->setInsertPolicy(QComboBox::NoInsert);
  savbox->setCompleter(nullptr);
  savbox->setValidator(new cp1251validator(savbox));
  lblnm = label(Group4, "lblnm", 4, 40, "Имя");
  lblx = label(Group4, "lblx", 4, 56, "X");
  lbly = label(Group4, "lbly", 44, 56, "Y");
  btnld = button<QPushButton>(Group4, "btnld", 88, 54, 33, 14, "Загр");
  btnsv = button<QPushButton>(Group4, "btnsv", 122, 54, 33, 14, "Сохр");

  Group5 = group(this, "Group5", 169, 0, 472, 185, "Настройки");
  text2 = label(Group5, "text2", 4, 17, "Имя:");
  inpmapn = edit(Group5, "inpmapn", 4, 32, 211, 21, "Random");
  inpmapn->setValidator(new cp1251validator(inpmapn));
  inpxsiz = edit(Group5, "inpxsiz", 4, 58, 33, 21, "112");
  label(Group5, "Label6", 40, 60, "Размер по X");
  inpysiz = edit(Group5, "inpysiz", 112, 58, 33, 21, "112");
  label(Group5, "Label7", 150, 60, "Размер по Y");
  makepair(0, inpinum, scrinum, 80, "inpinum", "scrinum", &genstate::islandcount, 200, 24, "Label1",
           "Кол-во островков");
  makepair(1, inplnum, scrlnum, 96, "inplnum", "scrlnum", &genstate::lakecount, 200, 12, "Label2",
           "Кол-во озёр");
  makepair(2, inpmnum, scrmnum, 112, "inpmnum", "scrmnum", &genstate::objectcount, 1000, 100, "Label5",
           "Кол-во объектов");
  makepair(3, inpisiz, scrisiz, 128, "inpisiz", "scrisiz", &genstate::islandsize, 200, 10, "Label3",
           "Размер ост-в");
  makepair(4, inplsiz, scrlsiz, 144, "inplsiz", "scrlsiz", &genstate::lakesize, 200, 4, "Label4",
           "Размер озёр");
  label(Group5, "Label8", 56, 166, "#");
  inprndnum = edit(Group5, "inprndnum", 64, 164, 289, 21, "0");
  dobtn = button<QPushButton>(Group5, "dobtn", 360, 164, 65, 17, "Сделать!");
  Group6 = group(Group5, "Group6", 225, 10, 138, 63, "Режим генерации");
  rb2cp = button<QRadioButton>(Group6, "rb2cp", 3, 13, 130, 16, "Компактный формат");
  rb2fl = button<QRadioButton>(Group6, "rb2fl", 3, 28, 130, 16, "Полный формат");
  rb2of = button<QRadioButton>(Group6, "rb2of", 3, 43, 130, 16, "Открытый формат");
  rb2cp->setChecked(true);

  Group3 = group(this, "Group3", 641, 0, 121, 185, " ");
  Image1 = place<QLabel>(Group3, "Image1", 4, 8, 112, 112);
  btnredo = button<QPushButton>(Group3, "btnredo", 4, 120, 113, 17, "Переделать");
  btnsave = button<QPushButton>(Group3, "btnsave", 4, 140, 113, 17, "Сохранить");
  btnclose = button<QPushButton>(Group3, "btnclose", 4, 160, 113, 17, "Закрыть");
}

void Trndfrm::makepair(int index, QLineEdit*& e, QScrollBar*& bar, int top, const char* editname,
                       const char* barname, int32_t genstate::*setting, int32_t upper,
                       int32_t initial, const char* labelname, const char* caption) {
  e = edit(Group5, editname, 4, top, 33, 21, std::to_string(initial).c_str());
  bar = place<horizontalbar>(Group5, barname, 40, top, 328, 17);
  bar->setRange(0, upper);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setValue(initial);
  // Scroll bars take part in the tab order and follow the arrow keys.
  bar->setFocusPolicy(Qt::StrongFocus);
  label(Group5, labelname, 371, top + 2, caption);
  pairs_[index] = countpair{e, bar, setting, upper};
}

void Trndfrm::settaborder() {
  QWidget* order[] = {typebox, chkkva,  chkqc,   btnredo, btnsave,  btnclose, inpmapn,
                      inpinum, inplnum, inpmnum, inpisiz, inplsiz,  scrinum,  scrlnum,
                      scrmnum, scrisiz, scrlsiz, inpxsiz, inpysiz,  inprndnum, dobtn,
                      rb2cp,   rb2fl,   rb2of,   savbox,  btnld,    btnsv};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void Trndfrm::connecthandlers() {
  connect(btnclose, &QPushButton::clicked, this, [this] { btncloseClick(); });
  connect(dobtn, &QPushButton::clicked, this, [this] { dobtnClick(); });
  connect(btnredo, &QPushButton::clicked, this, [this] { btnredoClick(); });
  connect(btnsave, &QPushButton::clicked, this, [this] { btnsaveClick(); });
  connect(chkkva, &QRadioButton::clicked, this, [this] { chkkvaClick(); });
  connect(chkqc, &QRadioButton::clicked, this, [this] { chkqcClick(); });
  connect(rb2cp, &QRadioButton::clicked, this, [this] { rb2cpClick(); });
  connect(rb2fl, &QRadioButton::clicked, this, [this] { rb2flClick(); });
  connect(rb2of, &QRadioButton::clicked, this, [this] { rb2ofClick(); });
  // activated: chosen by the user; a selection made by the program raises nothing.
  connect(typebox, &QComboBox::activated, this, [this] { typeboxClick(); });
  connect(inpmapn, &QLineEdit::textChanged, this, [this] { inpmapnChange(); });
  connect(inpxsiz, &QLineEdit::textChanged, this, [this] { inpxsizChange(); });
  connect(inpysiz, &QLineEdit::textChanged, this, [this] { inpysizChange(); });
  connect(inprndnum, &QLineEdit::textChanged, this, [this] { inprndnumChange(); });
  connect(inpinum, &QLineEdit::textChanged, this, [this] { inpinumChange(); });
  connect(inplnum, &QLineEdit::textChanged, this, [this] { inplnumChange(); });
  connect(inpmnum, &QLineEdit::textChanged, this, [this] { inpmnumChange(); });
  connect(inpisiz, &QLineEdit::textChanged, this, [this] { inpisizChange(); });
  connect(inplsiz, &QLineEdit::textChanged, this, [this] { inplsizChange(); });
  // valueChanged comes only when the position really moves.
  connect(scrinum, &QScrollBar::valueChanged, this, [this] { scrinumChange(); });
  connect(scrlnum, &QScrollBar::valueChanged, this, [this] { scrlnumChange(); });
  connect(scrmnum, &QScrollBar::valueChanged, this, [this] { scrmnumChange(); });
  connect(scrisiz, &QScrollBar::valueChanged, this, [this] { scrisizChange(); });
  connect(scrlsiz, &QScrollBar::valueChanged, this, [this] { scrlsizChange(); });
  connect(savbox, &QComboBox::activated, this, [this](int position) {
    if (!typedpreset_) savboxChange(position);
  });
  connect(savbox->lineEdit(), &QLineEdit::textEdited, this, [this] {
    typedpreset_ = true;
    savboxChange(-1);
  });
  connect(btnld, &QPushButton::clicked, this, [this] { btnldClick(); });
  connect(btnsv, &QPushButton::clicked, this, [this] { btnsvClick(); });
}

// ---- start and end ----

void Trndfrm::FormCreate() {
  setdefaults(g_);
  clearworkdir(g_);
  const text preview = previewpath(g_);
  if (fileexists(preview)) deletefile(preview);
  removeleftovers(g_);
  g_.presets.assign(1, presettyp{});
  // An error ends the start-up before the lists get their selection: adding
  // the first item would select it, so the selection is taken away again.
  try {
    try {
      loadmaptypes(g_);
    } catch (...) {
      for (const text& name : g_.maptypenames) typebox->addItem(decode(name));
      throw;
    }
    for (const text& name : g_.maptypenames) typebox->addItem(decode(name));
    listpresets();
  } catch (...) {
    typebox->setCurrentIndex(-1);
    savbox->setCurrentIndex(-1);
    throw;
  }
  typebox->setCurrentIndex(typebox->count() > 0 ? 0 : -1);
  savbox->setCurrentIndex(savbox->count() > 0 ? 0 : -1);
}

void Trndfrm::FormClose() {
  hide();
  dialogs_.endprogram();
}

void Trndfrm::closeEvent(QCloseEvent* event) {
  event->accept();
  FormClose();
}

void Trndfrm::btncloseClick() { FormClose(); }

// ---- commands ----

void Trndfrm::dobtnClick() {
  command([this] {
    g_.randseed = static_cast<uint32_t>(g_.seed);
    generatemap(g_);
    showpreview();
  });
}

void Trndfrm::btnredoClick() {
  command([this] {
    randomize(g_);
    settext(inprndnum, decode(numtext(static_cast<int32_t>(g_.randseed))));
    generatemap(g_);
    showpreview();
  });
}

void Trndfrm::btnsaveClick() {
  command([this] { savecommand(g_, choices_); });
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
  QImage picture = readpreview(host, Image1->size());
  if (picture.isNull())
    throw refusal("Миникарту не удалось прочитать.\n" + host.toStdString());
  Image1->setPixmap(QPixmap::fromImage(picture));
}

bool Trndfrm::windowchoices::confirmclassicsize(const text& question) {
  return form_.askclassicsize(question);
}

bool Trndfrm::askclassicsize(const text& question) {
  QString shown = decode(question);
  shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  // The box must not end up below the window: leave stay-on-top while it is open.
  setstayontop(false);
  bool yes = false;
  try {
    yes = dialogs_.askyesno(this, QString::fromUtf8("Внимание"), shown);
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

void Trndfrm::chkkvaClick() {
  chkqc->setChecked(false);
  Group6->setEnabled(true);
  rb2cp->setEnabled(true);
  rb2fl->setEnabled(true);
  rb2of->setEnabled(true);
  g_.outformat = 0;
}

void Trndfrm::chkqcClick() {
  chkkva->setChecked(false);
  Group6->setEnabled(false);
  rb2cp->setEnabled(false);
  rb2fl->setEnabled(false);
  rb2of->setEnabled(false);
  g_.outformat = 1;
}

void Trndfrm::rb2cpClick() { g_.packmode = 0; }
void Trndfrm::rb2flClick() { g_.packmode = 1; }
void Trndfrm::rb2ofClick() { g_.packmode = 2; }

void Trndfrm::typeboxClick() { g_.maptype = static_cast<uint8_t>(typebox->currentIndex()); }

// ---- edits and bars ----

void Trndfrm::inpmapnChange() { g_.mapname = encode(inpmapn->text()); }
void Trndfrm::inpxsizChange() { g_.mapwidth = textnumber(encode(inpxsiz->text())); }
void Trndfrm::inpysizChange() { g_.mapheight = textnumber(encode(inpysiz->text())); }
void Trndfrm::inprndnumChange() { g_.seed = textnumber(encode(inprndnum->text())); }

void Trndfrm::editchanged(const countpair& pair) {
  int32_t& setting = g_.*pair.setting;
  setting = textnumber(encode(pair.edit->text()));
  if (setting > pair.upper) {
    setting = pair.upper;
    // Runs this handler again, nested, with the clamped text.
    settext(pair.edit, decode(numtext(pair.upper)));
  }
  // The bar clamps to 0 ... upper and, when it moves, its handler rewrites
  // the setting and the edit with its position.
  pair.bar->setValue(setting);
}

void Trndfrm::barchanged(const countpair& pair) {
  int32_t& setting = g_.*pair.setting;
  setting = pair.bar->value();
  settext(pair.edit, decode(numtext(setting)));
}

void Trndfrm::inpinumChange() { editchanged(pairs_[0]); }
void Trndfrm::inplnumChange() { editchanged(pairs_[1]); }
void Trndfrm::inpmnumChange() { editchanged(pairs_[2]); }
void Trndfrm::inpisizChange() { editchanged(pairs_[3]); }
void Trndfrm::inplsizChange() { editchanged(pairs_[4]); }
void Trndfrm::scrinumChange() { barchanged(pairs_[0]); }
void Trndfrm::scrlnumChange() { barchanged(pairs_[1]); }
void Trndfrm::scrmnumChange() { barchanged(pairs_[2]); }
void Trndfrm::scrisizChange() { barchanged(pairs_[3]); }
void Trndfrm::scrlsizChange() { barchanged(pairs_[4]); }

// ---- presets ----

void Trndfrm::listpresets() {
  std::vector<text> names;
  try {
    loadpresets(g_, names);
  } catch (...) {
    for (const text& name : names) savbox->addItem(decode(name));
    throw;
  }
  for (const text& name : names) savbox->addItem(decode(name));
}

void Trndfrm::savboxChange(int selected) {
  g_.presetindex = selected;
  const QString name = (selected >= 0 && selected < savbox->count()) ? savbox->itemText(selected) : QString();
  setlabel(lblnm, QString::fromUtf8("Имя:") + name);
  const presettyp* p = selectedpreset(g_);
  setlabel(lblx, QStringLiteral("X:") + (p ? decode(numtext(p->width)) : QString()));
  setlabel(lbly, QStringLiteral("Y:") + (p ? decode(numtext(p->height)) : QString()));
}

void Trndfrm::btnldClick() {
  command([this] {
    // With the box typed into, no preset is selected and nothing is loaded.
    if (!applypreset(g_)) return;
    settext(inpxsiz, decode(numtext(g_.mapwidth)));
    settext(inpysiz, decode(numtext(g_.mapheight)));
    settext(inprndnum, decode(numtext(g_.seed)));
    scrinum->setValue(g_.islandcount);
    scrlnum->setValue(g_.lakecount);
    scrmnum->setValue(g_.objectcount);
    scrisiz->setValue(g_.islandsize);
    scrlsiz->setValue(g_.lakesize);
    g_.mapname = encode(savbox->currentText());
    settext(inpmapn, decode(g_.mapname));
  });
}

void Trndfrm::btnsvClick() {
  command([this] {
    savepreset(g_, savbox->count());
    savbox->clear();
    savbox->clearEditText();
    // The refilled box has no selection (its first item would be selected
    // by being added), and its text counts as typed: leaving the field must
    // not select the item it names and rewrite the labels.
    typedpreset_ = true;
    try {
      listpresets();
    } catch (...) {
      savbox->setCurrentIndex(-1);
      throw;
    }
    savbox->setCurrentIndex(-1);
    const int index = g_.presetindex;
    // Shows the text only: no selection, no handler, the labels stay.
    savbox->setEditText(index >= 0 && index < savbox->count() ? savbox->itemText(index) : QString());
  });
}

}  // namespace kv
