/*
 * Words errors for the user and shows them in a box that waits for OK. userfileerror translates an
 * ioerror through a table of message beginnings and hands everything else to errortext, so an
 * unknown message is still shown, only untranslated.
 */
#include "ui/errortext.h"

#include <QMessageBox>

#include <cstring>
#include <string>

namespace kv {

const char* const apptitle = "Korvane map Randomizer";

QString userfileerror(const std::exception& e) {
  const auto* io = dynamic_cast<const ioerror*>(&e);
  if (!io) return errortext(e);
  struct wording {
    const char* platform;
    const char* russian;
  };
  static constexpr wording words[] = {
      {.platform = "File not found", .russian = "Файл не найден"},
      {.platform = "Invalid filename", .russian = "Недопустимое имя файла"},
      {.platform = "File access denied", .russian = "Нет доступа"},
      {.platform = "Too many open files", .russian = "Слишком много открытых файлов"},
      {.platform = "Disk full", .russian = "Диск заполнен"},
      {.platform = "Read beyond end of file", .russian = "Файл кончился раньше, чем ожидалось"},
      {.platform = "I/O error ", .russian = "Ошибка ввода-вывода "},
  };
  const std::string message = io->what();
  for (const wording& w : words) {
    // An entry has to match the whole message unless it ends in a space, which marks a text with
    // something after it: "I/O error 5" becomes "Ошибка ввода-вывода 5", while a longer text that
    // merely begins with "Disk full" is not matched.
    const size_t n = std::strlen(w.platform);
    // "I/O error N" keeps its number.
    if (message.compare(0, n, w.platform) == 0 && (message.size() == n || w.platform[n - 1] == ' ')) {
      // Built anew with the same path, so that usertext() lays out the translated message as it
      // does any ioerror.
      const ioerror russian(w.russian + message.substr(n), io->path());
      return QString::fromStdString(russian.usertext());
    }
  }
  return errortext(e);
}

void errorbox::showerror(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(apptitle), message, QMessageBox::Ok, parent);
  // Left to itself, the box would guess the format, and a message or path that looks like markup
  // would be shown as such.
  box.setTextFormat(Qt::PlainText);
  // Never under the main window, which stays on top of other windows.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace kv
