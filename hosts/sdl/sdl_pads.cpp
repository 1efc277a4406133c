/*
 * Turns SDL's game controller events into the game's key events. SDL events enter through handle,
 * which opens or closes pads as they come and go and passes buttons and the left stick to the
 * PadKeys of the pad they came from. Pads sit in fixed slots, and a null controller pointer marks
 * a free one. Events are matched to a slot by SDL's instance id, so unplugging one pad leaves the
 * others in place.
 */
#include "hosts/sdl/sdl_pads.h"

#include <SDL.h>

#include <optional>

namespace gs {

namespace {

// Buttons without a counterpart here give nullopt, which handle turns into no key events.
std::optional<PadControl> padControl(std::uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadControl::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadControl::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadControl::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadControl::DpadRight;
    case SDL_CONTROLLER_BUTTON_A:
      return PadControl::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadControl::East;
    case SDL_CONTROLLER_BUTTON_X:
      return PadControl::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadControl::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadControl::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadControl::RightShoulder;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return PadControl::Start;
    default:
      return std::nullopt;
  }
}

// Full right or down, 32767, gives exactly 1.0, but the raw range reaches -32768, so the other end
// lands a hair below -1.0.
float axisValue(std::int16_t raw) {
  return static_cast<float>(raw) / 32767.0F;
}

}  // namespace

// Pads are closed while the subsystem is still up. Clearing the pointers and the flag makes a
// second call do nothing, which keeps SDL's counted init and quit in balance.
void SdlPads::stop() {
  for (Pad& p : pads_) {
    if (p.controller != nullptr) SDL_GameControllerClose(p.controller);
    p.controller = nullptr;
  }
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

bool SdlPads::start() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return started_;
}

int SdlPads::open() const {
  int n = 0;
  for (const Pad& p : pads_)
    if (p.controller != nullptr) ++n;
  return n;
}

// The null check matters because stop leaves old instance ids behind in emptied slots.
SdlPads::Pad* SdlPads::find(std::int32_t instance) {
  for (Pad& p : pads_)
    if (p.controller != nullptr && p.instance == instance) return &p;
  return nullptr;
}

void SdlPads::add(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  // A pad that is already open must not take a second slot, or its handle would be opened twice.
  if (find(SDL_JoystickGetDeviceInstanceID(deviceIndex)) != nullptr) return;
  for (std::size_t i = 0; i < pads_.size(); ++i) {
    Pad& p = pads_[i];
    if (p.controller != nullptr) continue;
    p.controller = SDL_GameControllerOpen(deviceIndex);
    if (p.controller == nullptr) return;
    p.instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p.controller));
    // Fresh key state, numbered by slot, so nothing carries over from the slot's previous pad.
    // With every slot taken the loop ends and the new pad is ignored.
    p.keys = PadKeys(static_cast<std::uint32_t>(i));
    return;
  }
}

void SdlPads::remove(std::int32_t instance) {
  if (Pad* p = find(instance)) {
    SDL_GameControllerClose(p->controller);
    p->controller = nullptr;
    p->instance = -1;
  }
}

PadEvents SdlPads::handle(const SDL_Event& e, double t) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device, which is a device index; in the other events handled here it is an
      // instance id.
      add(e.cdevice.which);
      return {};
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Whatever it held comes up, so nothing goes on steering by itself.
      PadEvents out;
      // Looked up before remove, which frees the slot; a device that was never opened releases
      // nothing.
      if (find(e.cdevice.which) != nullptr) out.add(KeyEvent{t, KeyEventKind::AllUp, 0, {}});
      remove(e.cdevice.which);
      return out;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* p = find(e.cbutton.which);
      const auto control = padControl(e.cbutton.button);
      if (p == nullptr || !control) return {};
      return p->keys.button(t, *control, e.type == SDL_CONTROLLERBUTTONDOWN);
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* p = find(e.caxis.which);
      if (p == nullptr) return {};
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        return p->keys.stickX(t, axisValue(e.caxis.value));
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        return p->keys.stickY(t, axisValue(e.caxis.value));
      return {};
    }
    default:
      return {};
  }
}

}  // namespace gs
