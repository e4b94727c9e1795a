// The main of the tests on Qt: one application for all of them, on the offscreen platform, so that
// they need no display, with a runtime folder made fit as the program makes it.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>

#include "app/Nuv.h"
#include "platform/qt/QtStartup.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("NUV_LANG", "tr", 1);  // the tests read the Turkish texts, whatever the machine's locale
  PrepareRuntimeFolder();       // as the program does
  QApplication application(argc, argv);
  CNuvApp app;  // the program's resources, and the application whose main window a test opens
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
