#include "ui/qt/application.h"

#include <QApplication>

void SetUpApplication() {
  QApplication::setApplicationName("krt-n56-setup");
  // Qt appends the display name to window titles unless the title already ends
  // with it; being the caption itself, it shows once.
  QApplication::setApplicationDisplayName(
      QString::fromUtf8("Настройка датчика перемещения KRT-N56"));
}
