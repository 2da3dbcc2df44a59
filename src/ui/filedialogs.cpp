/*
 * Asks for file names with Qt's file dialog and fills the gaps in its Russian. missingtexts
 * supplies words through Qt's translator chain, and localdates sits between the dialog's file
 * model and its list to reword the date column. The dates follow the default QLocale, so that has
 * to be set before a dialog opens.
 */
#include "ui/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QTreeView>

#include <cstring>

namespace kv {
namespace {

// The texts of Qt's file list that its Russian translation leaves in English.
class missingtexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // A translator with no file loaded counts as empty; this one answers from its own table, so it
  // has to say otherwise when installed.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    struct entry {
      const char* source;
      const char* russian;
    };
    static constexpr entry table[] = {
        {"Folder", "Папка"}, {"File Folder", "Папка"}, {"Drive", "Диск"},
        {"Shortcut", "Ярлык"}, {"Alias", "Ярлык"},     {"Unknown", "Неизвестно"},
    };
    // A null string tells Qt to go on to the next translator. The context check keeps a word such
    // as "Drive" untouched elsewhere in the program.
    if (!context || !source || std::strcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    for (const entry& e : table)
      if (std::strcmp(source, e.source) == 0) return QString::fromUtf8(e.russian);
    return QString();
  }
};

// The file list's dates in the program's locale (Russian), as its other
// columns are; Qt writes them in the system's.
class localdates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    // Column 3 of QFileSystemModel is the modification date. The index belongs to this proxy, so
    // it is mapped back before the file model is asked.
    if (index.column() == 3 && role == Qt::DisplayRole)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

void installmissingtexts() {
  static missingtexts* texts = nullptr;
  if (texts) return;
  texts = new missingtexts(qApp);
  QApplication::installTranslator(texts);
}

QString startfolder(const QString& last, const QString& mapsfolder) {
  // The empty string is ruled out first because QDir takes it for the current folder, which
  // exists.
  if (!last.isEmpty() && QDir(last).exists()) return last;
  return mapsfolder;
}

QString askfilename(QWidget* parent, const QString& caption, const QString& start, const QString& filter, bool save) {
  QFileDialog dialog(parent, caption, start, filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  dialog.setProxyModel(new localdates(&dialog));
  // Name, size, kind and a whole date side by side, within the screen.
  const int em = dialog.fontMetrics().averageCharWidth();
  QSize size(110 * em, 60 * dialog.fontMetrics().height() / 2);
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size);
  // The list is looked up by the object name Qt gives it; if there is none, the columns keep their
  // default widths.
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
    list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace kv
