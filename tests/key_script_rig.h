#pragma once
// Key events from the simulator's key-script text, for tests that drive a session by keys.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "programs/gravelsprint-sim/sim_keys.h"

namespace gs::rig {

inline std::vector<KeyEvent> scriptEvents(const std::string& text) {
  std::istringstream in(text);
  KeyScript keys = parseKeyScript(in);
  EXPECT_EQ(keys.badLine, 0) << keys.error;
  return keys.keys;
}

}  // namespace gs::rig
