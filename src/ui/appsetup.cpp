#include "ui/appsetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <optional>
#include <string>

#include "ui/errortext.h"
#include "ui/filedialogs.h"

namespace kv {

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
  // The window is Russian whatever the desktop's language: so are Qt's own
  // buttons ("Да", "Нет", "Отмена") and dialogs.
  // The locale too: the file dialogs name file kinds ("Папка", "Документ
  // VRML") and sizes ("КиБ") by it.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  static QTranslator* qttexts = nullptr;
  if (!qttexts) {
    qttexts = new QTranslator(qApp);
    if (qttexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QApplication::installTranslator(qttexts);
  }
  installmissingtexts();
}

}  // namespace kv
