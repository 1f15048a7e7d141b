// The window tests need one QApplication for the whole run.

#include <gtest/gtest.h>

#include <QApplication>

#include "ui/qt/application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
