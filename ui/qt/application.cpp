#include "ui/qt/application.h"

#include <QApplication>

void SetUpApplication() {
  // No display name of its own: Qt would append it to every window's title,
  // and the error box must read "Ошибка" alone. The main window's caption
  // is the title the program shows.
  QApplication::setApplicationName("krt-n56-setup");
}
