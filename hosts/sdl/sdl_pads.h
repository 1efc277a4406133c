#pragma once
// Game pads through SDL's game controller API, plugged in before or during play. Each pad's
// buttons and left stick become key events through the shared pad table (platform/gamepad.h).

#include <array>
#include <cstdint>

#include "hostkit/gamepad.h"

struct _SDL_GameController;
union SDL_Event;

namespace gs {

class SdlPads {
 public:
  SdlPads() = default;
  SdlPads(const SdlPads&) = delete;
  SdlPads& operator=(const SdlPads&) = delete;
  ~SdlPads() { stop(); }

  // Starts SDL's game controller support; pads already plugged in arrive as device events.
  // False when there is none (the game then plays on with the keyboard alone).
  bool start();
  // Closes every pad; before SDL itself goes.
  void stop();
  // The key events of one SDL event at host time t; none for an event that is not a pad's.
  PadEvents handle(const SDL_Event& e, double t);
  int open() const;

 private:
  struct Pad {
    _SDL_GameController* controller = nullptr;
    std::int32_t instance = -1;
    PadKeys keys{0};
  };
  static constexpr std::size_t kMaxPads = 8;

  Pad* find(std::int32_t instance);
  void add(int deviceIndex);
  void remove(std::int32_t instance);

  std::array<Pad, kMaxPads> pads_{};
  bool started_ = false;
};

}  // namespace gs
