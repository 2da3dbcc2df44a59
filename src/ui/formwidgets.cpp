/*
 * Builds the form's controls at fixed positions and keeps their text within bounds. Captions and
 * initial texts arrive as UTF-8, object names as Latin-1, and each control is handed to its
 * parent, which owns it.
 */
#include "ui/formwidgets.h"

#include <QFontMetrics>
#include <QStyle>

#include <climits>
#include <string>

#include "platform/text.h"

namespace kv {

// Invalid, not Intermediate, makes the edit refuse the keystroke at once, so an unconvertible
// character never gets in by typing.
QValidator::State cp1251validator::validate(QString& input, int& /*position*/) const {
  return tocp1251(input.toStdString()) ? Acceptable : Invalid;
}

void settext(QLineEdit* edit, const QString& value) {
  if (edit->text() != value) edit->setText(value);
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

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h, const char* initial) {
  QLineEdit* e = place<QLineEdit>(parent, name, x, y, w, h);
  e->setMaxLength(INT_MAX);  // the form's edits have no length limit (Qt's default is 32767)
  // Set after the limit is lifted, since setText cuts to the maximum length in force.
  e->setText(QString::fromUtf8(initial));
  return e;
}

void fitwidest(QLineEdit* e, const QString& widest) {
  const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
  // QLineEdit keeps 2 pixels on either side of the text, and the cursor
  // after the last digit takes one more.
  const int room = e->width() - 2 * frame - 2 * 2 - 1;
  QFont f = e->font();
  // Tries 100, 98 and so on to 62 percent and keeps the first that fits. An edit 60 wide with a
  // frame of 2 leaves 51 pixels of room. If none fits, the size shrinks with the stretch left at
  // 62.
  for (int stretch = 100; stretch >= 62; stretch -= 2) {
    f.setStretch(stretch);
    if (QFontMetrics(f).horizontalAdvance(widest) <= room) {
      e->setFont(f);
      return;
    }
  }
  while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(widest) > room) f.setPixelSize(f.pixelSize() - 1);
  e->setFont(f);
}

void setlabel(QLabel* l, const QString& caption) {
  l->setText(caption);
  l->adjustSize();
}


}  // namespace kv
