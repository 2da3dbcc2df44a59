/*
 * Asks the map view's questions in modal dialogs: each call blocks until the user answers and
 * returns the answer, or an empty, zero or absent value when cancelled. The two file questions
 * each remember the folder of their last answer in the object, so the next one starts there. The
 * number dialogs limit what can be entered, so an accepted answer is already within bounds.
 * Showing a folder tries the desktop first and falls back to a note with the path.
 */
#include "ui/viewdialogs.h"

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

// ---- questions ----

QString viewdialogs::savepicturename(QWidget* parent, const QString& mapsfolder, const QString& suggested) {
  const QString path = askfilename(parent, QString::fromUtf8("Сохранить рисунок"),
                                   QDir(startfolder(picturefolder_, mapsfolder)).filePath(suggested),
                                   QString::fromUtf8("Рисунки PNG (*.png)"), true);
  // A cancelled question leaves the remembered folder as it was.
  if (!path.isEmpty()) picturefolder_ = QFileInfo(path).absolutePath();
  return path;
}

// An override that returns false sends openfolder to its note.
bool viewdialogs::startfilemanager(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void viewdialogs::openfolder(QWidget* parent, const QString& path) {
  if (startfilemanager(path)) return;
  // No file manager to start (none registered with the desktop): the path,
  // to select or copy, and a button that copies it.
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(apptitle),
                  QString::fromUtf8("Файловый менеджер не удалось запустить. Папка карт:\n") + path,
                  QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("foldernote"));
  // A folder name may hold characters such as < and &, which automatic detection could take for
  // rich text and show altered.
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  QPushButton* copy = box.addButton(QString::fromUtf8("Копировать путь"), QMessageBox::ActionRole);
  copy->setObjectName(QStringLiteral("copypath"));
  box.exec();
  // The added button has no standard code to compare with the result of exec(), so the button
  // itself is compared; the box still owns it here.
  if (box.clickedButton() == copy) QGuiApplication::clipboard()->setText(path);
}

// A relative folder is resolved against the working directory at the time of the call, so the
// result changes if that does.
QString mapsfolderpath(const text& mapsdir) {
  return QDir::cleanPath(QFileInfo(QString::fromStdString(hostpath(mapsdir).string())).absoluteFilePath());
}

QString viewdialogs::openmapname(QWidget* parent, const QString& mapsfolder) {
  QStringList patterns;
  // Builds the name filter's list, where spaces part the patterns: an ending ".kvmap" becomes
  // "*.kvmap".
  for (const std::string& ending : kv::savedmapendings()) patterns << QStringLiteral("*") + QString::fromStdString(ending);
  const QString path =
      askfilename(parent, QString::fromUtf8("Открыть карту"), startfolder(mapfolder_, mapsfolder),
                  QString::fromUtf8("Карты (") + patterns.join(QLatin1Char(' ')) + QString::fromUtf8(");;Все файлы (*)"),
                  false);
  if (!path.isEmpty()) mapfolder_ = QFileInfo(path).absolutePath();
  return path;
}

// Zero can mean cancelled because the box starts at 1.
int viewdialogs::picturetilesize(QWidget* parent, int suggested, int32_t width, int32_t height) {
  QDialog dialog(parent);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  dialog.setWindowTitle(QString::fromUtf8("Рисунок всей карты"));
  // Wide enough for its title beside a window manager's buttons.
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
  // The widgets belong to the dialog, which deletes them when it leaves scope.
  auto* size = new QSpinBox(&dialog);
  size->setObjectName(QStringLiteral("tilesizebox"));
  // Set before the value: a spin box starts with the range 0 to 99, which would cut a suggested
  // 128 to 99.
  size->setRange(1, 256);
  size->setValue(suggested);
  auto* picture = new QLabel(&dialog);
  picture->setObjectName(QStringLiteral("picturesize"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QString::fromUtf8("Точек на клетку:"), size);
  form->addRow(picture);
  form->addRow(buttons);
  const auto update = [&] {
    // Widened before multiplying: a 1000 x 1000 map at 64 pixels a cell has 4,096,000,000 pixels,
    // more than 32 signed bits hold.
    const int64_t w = int64_t{width} * size->value(), h = int64_t{height} * size->value();
    const bool fits = w * h <= maxrenderpixels;
    picture->setText(QString::fromUtf8("Рисунок %1 × %2 точек; наибольший — %3 млн точек.%4")
                         .arg(w)
                         .arg(h)
                         .arg(maxrenderpixels / 1000000)
                         .arg(fits ? QString() : QString::fromUtf8("\nСлишком велик: уменьшите число точек на клетку.")));
    // With OK disabled, a size over the limit can't be accepted.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(fits);
  };
  // The value was set before the signal is connected, so the first text and button state need this
  // call.
  update();
  QObject::connect(size, &QSpinBox::valueChanged, &dialog, update);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return dialog.exec() == QDialog::Accepted ? size->value() : 0;
}

std::optional<QPoint> viewdialogs::gotocell(QWidget* parent, QPoint current, QSize mapsize) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("gotodialog"));
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);  // never under the main window
  dialog.setWindowTitle(QString::fromUtf8("Перейти к клетке"));
  // Measured from the title, which therefore has to be set first.
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160);
  auto axis = [&](const char* name, int value, int cells) {
    auto* box = new QSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    // 100 cells give 0 to 99, and a current position outside the map moves to the nearest end; max
    // keeps the range valid for a side of no cells.
    box->setRange(0, std::max(0, cells - 1));
    box->setValue(value);
    return box;
  };
  QSpinBox* x = axis("gotox", current.x(), mapsize.width());
  QSpinBox* y = axis("gotoy", current.y(), mapsize.height());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* form = new QFormLayout(&dialog);
  form->addRow(QString::fromUtf8("x (0 … %1):").arg(mapsize.width() - 1), x);
  form->addRow(QString::fromUtf8("y (0 … %1):").arg(mapsize.height() - 1), y);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  x->selectAll();
  // Cell 0, 0 is a valid answer, so cancelling needs a value of its own.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return QPoint(x->value(), y->value());
}

}  // namespace kv
