#include "hostkit/gamepad.h"

#include <cmath>

#include "hostkit/pause_host.h"
#include "platform/sound_keys.h"

namespace gs {

namespace {

PadPresses one(KeyPress k) {
  return PadPresses{{k, KeyPress{}}, 1};
}

}  // namespace

PadPresses padPresses(PadControl c) {
  switch (c) {
    case PadControl::DpadUp:
    case PadControl::StickUp:
      return one({0, kScanUp});
    case PadControl::DpadDown:
    case PadControl::StickDown:
      return one({0, kScanDown});
    case PadControl::DpadLeft:
    case PadControl::StickLeft:
      return one({0, kScanLeft});
    case PadControl::DpadRight:
    case PadControl::StickRight:
      return one({0, kScanRight});
    case PadControl::LeftShoulder:
      return one({'z', 0});
    case PadControl::RightShoulder:
      return one({'x', 0});
    case PadControl::Back:
    case PadControl::Start:
      return one({kCodeEsc, 0});
    case PadControl::South:
      // The main menu knows "n" and the end screens "r"; each screen ignores the other's key.
      return PadPresses{{KeyPress{'n', 0}, KeyPress{'r', 0}}, 2};
    case PadControl::East:
      return one({'m', 0});
    case PadControl::North:
      return one({'e', 0});
    case PadControl::West:
      return one(kPausePress);
  }
  return {};
}

void PadKeys::change(double t, PadControl c, bool down, PadEvents& out) {
  const auto i = static_cast<std::size_t>(c);
  if (held_[i] == down) return;
  held_[i] = down;
  const PadPresses p = padPresses(c);
  if (p.count == 0) return;
  if (!down) {
    out.add(KeyEvent{t, KeyEventKind::Up, keyNumber(c), {}});
    return;
  }
  // All but the last press are single taps; the last is the key that is held and repeats.
  for (std::size_t k = 0; k + 1 < p.count; ++k)
    out.add(KeyEvent{t, KeyEventKind::Press, 0, p.presses[k]});
  out.add(KeyEvent{t, KeyEventKind::Down, keyNumber(c), p.presses[p.count - 1]});
}

PadEvents PadKeys::button(double t, PadControl c, bool down) {
  PadEvents out;
  change(t, c, down, out);
  return out;
}

PadEvents PadKeys::axis(double t, float v, PadControl negative, PadControl positive) {
  PadEvents out;
  const auto heldNow = [this](PadControl c) { return held_[static_cast<std::size_t>(c)]; };
  // Past the press point a direction goes down; it comes up only below the release point.
  const auto wanted = [&](PadControl c, float push) {
    if (std::isnan(push)) return false;  // a pad reporting nonsense lets go
    return heldNow(c) ? push > kStickRelease : push > kStickPress;
  };
  const bool neg = wanted(negative, -v);
  const bool pos = wanted(positive, v);
  // Let go first, so a quick flick from one side to the other repeats the new side.
  change(t, negative, neg && !pos, out);
  change(t, positive, pos, out);
  return out;
}

PadEvents PadKeys::stickX(double t, float x) {
  return axis(t, x, PadControl::StickLeft, PadControl::StickRight);
}

PadEvents PadKeys::stickY(double t, float y) {
  return axis(t, y, PadControl::StickUp, PadControl::StickDown);
}

}  // namespace gs
