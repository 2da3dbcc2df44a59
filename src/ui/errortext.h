// The error box of the window and of the map view, and the text it shows
// for an error.
#pragma once

#include <QString>

#include <exception>
#include <string>

#include "platform/errors.h"

class QWidget;

namespace kv {

// The application title: the name on the task bar and the caption of the error boxes.
extern const char* const apptitle;

// The tool's own errors with their file; anything else as its message.
inline QString errortext(const std::exception& e) {
  if (const auto* own = dynamic_cast<const kverror*>(&e)) return QString::fromStdString(own->usertext());
  return QString::fromStdString(std::string(e.what()) + ".");
}

// The error of a file the user chose to be read (a mask picture): the
// platform's texts, which speak of the program's own files as Windows does,
// in the window's Russian, the path kept on its own line.
QString userfileerror(const std::exception& e);

// The error box: the application title, the error icon, the message as
// plain text and OK, modal to parent. Tests replace it so that nothing waits
// for a click.
class errorbox {
 public:
  virtual ~errorbox() = default;
  virtual void showerror(QWidget* parent, const QString& message);
};

}  // namespace kv
