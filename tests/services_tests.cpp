#include <gtest/gtest.h>

#include "platform/services.h"
#include "platform/sim/sim_host.h"

namespace gs {
namespace {

TEST(Speaker, SecondToneWaitsForTheFirst) {
  SimHost host;
  Services dos(host);
  dos.sound(600, 5);
  EXPECT_DOUBLE_EQ(host.now(), 0.0);
  dos.sound(600, 5);
  EXPECT_NEAR(host.now(), 5 / 18.2, 1e-12);
  ASSERT_EQ(host.tones().size(), 2U);
  EXPECT_NEAR(host.tones()[1].start, 5 / 18.2, 1e-12);
}

}  // namespace
}  // namespace gs
