// The blinking lamp blinks while it shows and its colours alternate, and only then.
#include <gtest/gtest.h>

#include <QMainWindow>

#include "platform/Switches.h"
#include "tests/support/Fixtures.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class BlinkLamp : public StationTest {};

TEST_F(BlinkLamp, BlinksWhileItShowsAndItsColoursAlternate) {
  QMainWindow window;
  auto* lamp = new TBlinkLamp(&window);
  window.setCentralWidget(lamp);
  lamp->setColorIndex(2);
  lamp->setBlink(500);
  EXPECT_FALSE(lamp->blinking()) << "hidden";
  window.show();
  EXPECT_TRUE(lamp->blinking());
  window.hide();
  EXPECT_FALSE(lamp->blinking());
  window.show();
  EXPECT_TRUE(lamp->blinking()) << "shown again";

  struct Case {
    int colour, blink;
    bool blinks;
  };
  const Case cases[] = {
      {1, 500, false},  // silver with silver
      {2, 500, true},   // silver with maroon
      {3, 250, true},   // silver with yellow
      {4, 500, false},  // steady lime
      {3, 0, false},    // steady
  };
  for (const Case& c : cases) {
    lamp->setColorIndex(c.colour);
    lamp->setBlink(c.blink);
    EXPECT_EQ(lamp->blinking(), c.blinks) << "colour " << c.colour << ", blink " << c.blink;
  }
  // From steady silver to a colour that alternates: it blinks again.
  lamp->setBlink(500);
  lamp->setColorIndex(1);
  EXPECT_FALSE(lamp->blinking());
  lamp->setColorIndex(2);
  EXPECT_TRUE(lamp->blinking());
}

}  // namespace
