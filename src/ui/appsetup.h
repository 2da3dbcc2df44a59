// What the program sets up once before its window: title, style, fonts and
// Qt's own Russian texts; and the window's texts to and from Windows-1251.
#pragma once

#include <QString>

#include "platform/text.h"

namespace kv {

// Title, style, font handling and Qt's own Russian texts (the standard
// buttons and dialogs), shared by the program and its tests, so that both lay
// the window out alike. Call once after the QApplication exists.
void setupapplication();

// Windows-1251 <-> the window's texts.
QString decode(const text& t);
text encode(const QString& s);

}  // namespace kv
