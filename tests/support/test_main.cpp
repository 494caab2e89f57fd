// The main of every test executable: the layout folder set as the application sets it, then the
// tests.
#include <gtest/gtest.h>

#include "host/engine/layout.h"

int main(int argc, char** argv) {
  SetLayoutDirectory(LIVRO_SOURCE_DIR "/layouts");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
