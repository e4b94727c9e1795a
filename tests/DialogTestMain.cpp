// The main of the tests that open the program's dialogs: the application object, which hands the
// program's resources to the platform, lives for the whole run.
#include <gtest/gtest.h>

#include "app/Nuv.h"

int main(int argc, char** argv) {
  CNuvApp app;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
