#pragma once
// What the services report to whoever watches a run.

#include <string>

#include "platform/host.h"

namespace gs {

// Who watches the services: the simulator's trace and tests. Every hook is optional.
class ServiceWatcher {
 public:
  virtual ~ServiceWatcher() = default;
  virtual void keyPolled(const std::string& /*key*/, double /*t*/) {}
  virtual void toneStarted(float /*freqHz*/, float /*ticks*/, double /*t*/) {}
  virtual void pageCopied(int /*n*/, const Page& /*visible*/, int /*bg*/, double /*t*/) {}
  virtual void rndDrawn(float /*v*/) {}
};

}  // namespace gs
