// The main of the tests that open the program's dialogs: the application object, which hands the
// program's resources to the platform, lives for the whole run. The tests read the Turkish texts,
// whatever the machine's locale, and so do the programs they start (NUV_LANG is inherited).
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/Nuv.h"

int main(int argc, char** argv) {
  setenv("NUV_LANG", "tr", 1);
  CNuvApp app;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
