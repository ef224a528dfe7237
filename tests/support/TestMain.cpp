// Every test binary runs inside one headless application object, as the program does.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/Application.h"

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  ::testing::InitGoogleTest(&argc, argv);
  zoki::TApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  return RUN_ALL_TESTS();
}
