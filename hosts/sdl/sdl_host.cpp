#include "hosts/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <span>
#include <string_view>
#include <thread>

#include "hostkit/key_tables.h"
#include "hostkit/page_pixels.h"
#include "hostkit/pause_host.h"
#include "hostkit/picture_png.h"
#include "hostkit/view_layout.h"
#include "hosts/sdl/window_size.h"
#include "hosts/sdl/x11_window.h"
#include "platform/display.h"

namespace gs {

namespace {

constexpr const char* kTitle = "GRAVELSPRINT";
constexpr const char* kPausedTitle = "GRAVELSPRINT - Paused";
// The desktop icon's attributes, two pixels a byte, drawn from the sprite bank at build time.
constexpr int kIconSize = 256;
constexpr std::array<std::uint8_t, kIconSize * kIconSize / 2> kIconPixels{
#include "icon_pixels.inc"
};
constexpr int kAudioRateHz = 48000;
// 10 ms exactly: small enough that a tone starts within a few milliseconds of the call, and a
// whole number of milliseconds, which devices that pace themselves by sleeping (SDL's disk
// writer) keep to without drifting.
constexpr int kAudioBufferSamples = 480;
// A tone asked for now starts this far past the first sample the device has not taken yet, which
// absorbs the game thread's wake-ups running late; a lead past kMaxToneLeadSamples means the
// device stopped taking samples for a while, and the clock is set back.
constexpr std::int64_t kToneLeadSamples = 384;
constexpr std::int64_t kMaxToneLeadSamples = 2880;
// No wait lasts longer than this between looks at the event queue, so a quit is noticed in
// time even if the event wake-up were missed.
constexpr int kLongestSleepMs = 10;

// libasound's own error printer, turned off: when it cannot open a device SDL tells us why,
// and we say it in one line.
extern "C" void quietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                          const char* /*fmt*/, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

// libwayland-client's log, turned off likewise: with no display at all it tells that it found
// no Wayland compositor before SDL moves on, and we say that there is no display.
extern "C" void quietWayland(const char* /*fmt*/, va_list /*args*/) {}

using WaylandLog = void (*)(const char*, va_list);
using SetWaylandLog = void (*)(WaylandLog);

// Loads a library SDL may load later (the same one, then) and hands its error printer ours.
// Returns the library's handle to unload at the end, or null when it is not there.
template <typename Setter, typename Handler>
void* quietLibrary(const char* file, const char* setterName, Handler handler) {
  void* library = SDL_LoadObject(file);
  if (library == nullptr) return nullptr;
  const auto set = reinterpret_cast<Setter>(SDL_LoadFunction(library, setterName));
  if (set != nullptr) set(handler);
  SDL_ClearError();
  return library;
}

// True when the renderer draws through OpenGL on the CPU (Mesa's llvmpipe and the like): then
// SDL's own software renderer, straight into the window, costs a fraction of the CPU time.
bool openGlOnTheCpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  const std::string_view name(info.name);
  if (name.substr(0, 6) != "opengl") return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const unsigned char* text = getString(kGlRenderer);
  if (text == nullptr) return false;
  std::string lower(reinterpret_cast<const char*>(text));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* soft : {"llvmpipe", "softpipe", "software", "swrast", "swr "})
    if (lower.find(soft) != std::string::npos) return true;
  return false;
}

std::string sdlError(std::string_view what) {
  return std::string(what) + ": " + SDL_GetError();
}

// Why no window could open: the displays the environment names could not be opened, or it
// names none. Said in the player's terms, so that a DISPLAY left over from another session shows.
std::string noDisplay(std::string_view detail) {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    named += std::string(named.empty() ? "" : ", nor ") + "the display '" + value + "' named in " +
             variable;
  }
  if (named.empty())
    return "no display found (" + std::string(detail) + "); run the game from a desktop session";
  return "cannot open " + named + " (" + std::string(detail) +
         "); run the game from a desktop session";
}

// True when `name` is one of the drivers in a comma-separated SDL_VIDEODRIVER value.
bool driverAskedFor(const char* asked, std::string_view name) {
  if (asked == nullptr) return false;
  std::string_view list(asked);
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (item.size() == name.size() &&
        std::equal(item.begin(), item.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

HostKey hostKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return HostKey::Escape;
    case SDLK_RETURN:
      return HostKey::Enter;
    case SDLK_KP_ENTER:
      return HostKey::KeypadEnter;
    case SDLK_BACKSPACE:
      return HostKey::Backspace;
    case SDLK_UP:
      return HostKey::Up;
    case SDLK_LEFT:
      return HostKey::Left;
    case SDLK_RIGHT:
      return HostKey::Right;
    case SDLK_DOWN:
      return HostKey::Down;
    case SDLK_KP_8:
      return HostKey::KeypadUp;
    case SDLK_KP_4:
      return HostKey::KeypadLeft;
    case SDLK_KP_6:
      return HostKey::KeypadRight;
    case SDLK_KP_2:
      return HostKey::KeypadDown;
    case SDLK_F11:
      return HostKey::FullscreenToggle;
    case SDLK_PAUSE:
      return HostKey::Pause;
    case SDLK_F12:
      return HostKey::Picture;
    default:
      return HostKey::Other;
  }
}

KeyModifiers keyModifiers(std::uint16_t sdlModifiers) {
  KeyModifiers m;
  m.leftAlt = (sdlModifiers & KMOD_LALT) != 0;
  // SDL reports AltGr as the right Alt, or as the mode key on some layouts.
  m.altGr = (sdlModifiers & (KMOD_RALT | KMOD_MODE)) != 0;
  m.numLock = (sdlModifiers & KMOD_NUM) != 0;
  return m;
}

double localSecondsSinceMidnight(std::chrono::system_clock::time_point wall) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&whole, &local);
  const double fraction =
      std::chrono::duration<double>(wall - std::chrono::system_clock::from_time_t(whole)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         std::clamp(fraction, 0.0, 0.999999);
}

}  // namespace

SdlHost::SdlHost(const SdlHostSettings& settings)
    : settings_(settings),
      audio_{ToneSynth(kAudioRateHz,
                       ToneSynth::kDefaultAmplitude * std::clamp(settings.loudness, 0.0F, 1.0F)),
             ToneClock(kAudioRateHz, kToneLeadSamples, kMaxToneLeadSamples), 0, 1.0} {
  counterHz_ = static_cast<double>(SDL_GetPerformanceFrequency());
  originCounter_ = SDL_GetPerformanceCounter();
  timeOfDayAtStart_ = localSecondsSinceMidnight(std::chrono::system_clock::now());
  try {
    openWindow();
  } catch (...) {
    releaseTextures();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoUp_) SDL_Quit();
    if (waylandLibrary_ != nullptr) SDL_UnloadObject(waylandLibrary_);
    throw;
  }
  openPads();
  if (settings_.sound) openAudio();
}

SdlHost::~SdlHost() {
  // Closing the sound device waits for two buffers to drain; let that happen while the window
  // goes, so the program ends promptly after a quit.
  std::thread audioCloser;
  if (audioDevice_ != 0)
    audioCloser = std::thread([device = audioDevice_] { SDL_CloseAudioDevice(device); });
  releaseTextures();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (audioCloser.joinable()) audioCloser.join();
  pads_.stop();
  SDL_Quit();
  if (alsaLibrary_ != nullptr) SDL_UnloadObject(alsaLibrary_);
  if (waylandLibrary_ != nullptr) SDL_UnloadObject(waylandLibrary_);
}

void SdlHost::openWindow() {
  // The pace comes from the emulated retrace; a present that waited for the monitor would add
  // its own, different rhythm.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kTitle);
  // The mixer shows the stream under this name too, not as SDL's "Audio Stream".
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kTitle);
  // SDL's own log (its disk audio writer announces itself there, for one) is SDL's chatter;
  // what matters reaches the player in our own words.
  SDL_LogSetOutputFunction([](void* /*userdata*/, int /*category*/, SDL_LogPriority /*priority*/,
                              const char* /*message*/) {},
                           nullptr);
  waylandLibrary_ = quietLibrary<SetWaylandLog>("libwayland-client.so.0",
                                                "wl_log_set_handler_client", &quietWayland);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw SdlStartFailure{noDisplay(SDL_GetError()), 1};
  videoUp_ = true;
  endQuietlyWhenX11DisplayIsLost();

  // With no display SDL may quietly pick a driver that draws nowhere; nobody would see the game.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name == "evdev") &&
      !driverAskedFor(SDL_getenv("SDL_VIDEODRIVER"), name)) {
    throw SdlStartFailure{
        noDisplay("only SDL's invisible '" + std::string(name) + "' driver is available"), 1};
  }

  SDL_Rect usable{0, 0, kWindowUnitWidth, kWindowUnitHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const int scale = windowScale(settings_.windowScale, usable.w, usable.h);
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWindowUnitWidth * scale, kWindowUnitHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) throw SdlStartFailure{sdlError("cannot open the window"), 1};
  setIcon();
  openRenderer();
  // After the renderer: making one may make the window anew, and the new one would forget.
  SDL_SetWindowMinimumSize(window_, kWindowUnitWidth, kWindowUnitHeight);

  if (renderer_ != nullptr) {
    pageTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (pageTexture_ == nullptr) throw SdlStartFailure{sdlError("cannot make the picture"), 1};
    SDL_SetTextureScaleMode(pageTexture_, SDL_ScaleModeNearest);
  }

  SDL_StartTextInput();
  if (settings_.fullscreen) setFullscreen(true);
  drawFrame();
}

void SdlHost::openRenderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ != nullptr && SDL_getenv("SDL_RENDER_DRIVER") == nullptr &&
      openGlOnTheCpu(renderer_)) {
    // Drawn on the CPU either way, so draw it in one pass straight into the window's own
    // image, without the rasteriser's two passes, its threads and a third copy to the window.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface != nullptr && (surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                               surface->format->format == SDL_PIXELFORMAT_ARGB8888)) {
      onSurface_ = true;
      pagePixels_.assign(kPageSize, 0);
      return;
    }
    // A window of another pixel format: SDL's software renderer converts.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) throw SdlStartFailure{sdlError("cannot draw in the window"), 1};
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0)
    maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
}

void SdlHost::setIcon() {
  const Palette& colours = egaColors();
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, kIconSize, kIconSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // the window goes without; nothing else is lost
  for (int y = 0; y < kIconSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * icon->pitch);
    for (int x = 0; x < kIconSize; ++x) {
      const std::uint8_t pair = kIconPixels[static_cast<std::size_t>((y * kIconSize + x) / 2)];
      const Rgb& c = colours[(x % 2 == 0 ? pair >> 4U : pair) & 0x0FU];
      row[x] = 0xFF000000U | static_cast<std::uint32_t>(c.r) << 16U |
               static_cast<std::uint32_t>(c.g) << 8U | c.b;
    }
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void SdlHost::openPads() {
  // Without pad support the keyboard still plays; there is nothing to tell. Like the keys, a
  // pad only plays the window that has the focus (SDL's default).
  pads_.start();
}

void SdlHost::openAudio() {
  alsaLibrary_ =
      quietLibrary<SetAlsaErrorHandler>("libasound.so.2", "snd_lib_error_set_handler", &quietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "gravelsprint: no sound (%s); playing on silently\n", SDL_GetError());
    return;
  }
  audio_.originCounter = originCounter_;
  audio_.counterHz = counterHz_;
  SDL_AudioSpec want{};
  want.freq = kAudioRateHz;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioBufferSamples;
  want.callback = &SdlHost::audioCallback;
  want.userdata = &audio_;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants, and our callback keeps its
  // 480 samples at 48 kHz.
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audioDevice_ == 0) {
    std::fprintf(stderr, "gravelsprint: no sound device (%s); playing on silently\n",
                 SDL_GetError());
    return;
  }
  // The callback is not running yet, so no lock is needed for the first anchor.
  audio_.clock.observe(now(), audio_.synth.earliestStart());
  SDL_PauseAudioDevice(audioDevice_, 0);
}

void SdlHost::audioCallback(void* audio, std::uint8_t* stream, int bytes) {
  auto& a = *static_cast<Audio*>(audio);
  std::span<float> out(reinterpret_cast<float*>(stream),
                       static_cast<std::size_t>(bytes) / sizeof(float));
  a.synth.render(out);
  const double t = secondsSince(a.originCounter, SDL_GetPerformanceCounter(), a.counterHz);
  const std::int64_t jump = a.clock.observe(t, a.synth.earliestStart());
  if (jump != 0) a.synth.shiftQueued(jump);
}

double secondsSince(std::uint64_t origin, std::uint64_t counter, double hz) {
  if (counter <= origin) return 0.0;
  return static_cast<double>(counter - origin) / hz;
}

double SdlHost::now() {
  lastNow_ =
      std::max(lastNow_, secondsSince(originCounter_, SDL_GetPerformanceCounter(), counterHz_));
  return lastNow_;
}

void SdlHost::askToQuit() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void SdlHost::waitUntil(double t, bool endOnKey) {
  for (;;) {
    pumpEvents();
    if (quit_ || (endOnKey && pendingCount_ > 0)) return;
    const double remaining = t - now();
    if (remaining <= 0.0) return;
    if (remaining >= 0.001) {
      // Sleeps in whole milliseconds, rounded down, so we never oversleep; the rest is done
      // by the finer sleep below.
      const int ms = remaining >= kLongestSleepMs / 1000.0 ? kLongestSleepMs
                                                           : static_cast<int>(remaining * 1000.0);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, ms) != 0) handleEvent(e);
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
    }
  }
}

bool SdlHost::takeKeyEvent(KeyEvent& out) {
  if (pendingCount_ == 0) pumpEvents();
  if (pendingCount_ == 0) return false;
  out = pending_[pendingHead_];
  pendingHead_ = (pendingHead_ + 1) % kPendingKeys;
  --pendingCount_;
  return true;
}

bool SdlHost::quitRequested() {
  pumpEvents();
  return quit_;
}

void SdlHost::queueKey(KeyEventKind kind, std::uint32_t key, KeyPress press) {
  queueEvent(KeyEvent{now(), kind, key, press});
}

void SdlHost::queueEvent(const KeyEvent& e) {
  if (pendingCount_ == kPendingKeys) return;
  pending_[(pendingHead_ + pendingCount_) % kPendingKeys] = e;
  ++pendingCount_;
}

void SdlHost::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handleEvent(e);
}

void SdlHost::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // the last window closed, or SIGINT / SIGTERM
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          drawFrame();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys released while another window has the focus never tell us so: count them all
          // as released now, so nothing goes on steering by itself.
          queueKey(KeyEventKind::AllUp, 0, {});
          textKeyPending_ = false;
          if (settings_.pauseUnfocused) queueKey(KeyEventKind::Press, 0, kPausePress);
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN: {
      const bool repeat = e.key.repeat != 0;
      const auto key = static_cast<std::uint32_t>(e.key.keysym.scancode);
      const KeyDownMeaning m =
          translateKeyDown(hostKey(e.key.keysym.sym), keyModifiers(e.key.keysym.mod), repeat);
      if (m.action == KeyAction::Press)
        queueKey(repeat ? KeyEventKind::Repeat : KeyEventKind::Down, key, m.press);
      if (m.action == KeyAction::ToggleFullscreen) setFullscreen(!fullscreen());
      if (m.action == KeyAction::TakePicture) takePicture();
      // Any text that follows is this key's.
      textKey_ = key;
      textKeyPending_ = m.action == KeyAction::Ignore;
      textKeyRepeat_ = repeat;
      break;
    }
    case SDL_KEYUP:
      queueKey(KeyEventKind::Up, static_cast<std::uint32_t>(e.key.keysym.scancode), {});
      if (textKey_ == static_cast<std::uint32_t>(e.key.keysym.scancode)) textKeyPending_ = false;
      break;
    case SDL_TEXTINPUT: {
      if (!textIsTyped(keyModifiers(static_cast<std::uint16_t>(SDL_GetModState())))) break;
      // The first character is the key's own press; anything more (an input method's
      // composition) comes as plain presses.
      for (const KeyPress& k : pressesForText(e.text.text)) {
        if (textKeyPending_) {
          queueKey(textKeyRepeat_ ? KeyEventKind::Repeat : KeyEventKind::Down, textKey_, k);
          textKeyPending_ = false;
        } else {
          queueKey(KeyEventKind::Press, 0, k);
        }
      }
      break;
    }
    case SDL_RENDER_DEVICE_RESET:
      // Every texture is gone with the device; make them again.
      releaseTextures();
      pageTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
      if (pageTexture_ != nullptr) SDL_SetTextureScaleMode(pageTexture_, SDL_ScaleModeNearest);
      uploadPage();
      drawFrame();
      break;
    case SDL_RENDER_TARGETS_RESET:
      drawFrame();
      break;
    default: {
      const PadEvents pad = pads_.handle(e, now());
      for (std::size_t i = 0; i < pad.count; ++i) queueEvent(pad.events[i]);
      break;
    }
  }
}

bool SdlHost::fullscreen() const {
  return fullscreenByHand_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                  SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlHost::setFullscreen(bool on) {
  if (on == fullscreen()) return;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool x11 = driver != nullptr && std::string_view(driver) == "x11";
  if (on && x11 && !x11WindowManagerRunning(window_)) {
    // SDL asks the window manager, and with none there the window would keep its size while
    // the picture is laid out for the whole screen. Cover the screen ourselves.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) {
      std::fprintf(stderr, "gravelsprint: cannot go full screen (%s); playing in a window\n",
                   SDL_GetError());
      return;
    }
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    fullscreenByHand_ = true;
  } else if (!on && fullscreenByHand_) {
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    fullscreenByHand_ = false;
  } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "gravelsprint: cannot %s (%s)\n",
                 on ? "go full screen; playing in a window" : "leave full screen", SDL_GetError());
    return;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  drawFrame();
}

void SdlHost::present(const Page& visible, const Palette& palette) {
  // The menus copy the same picture every refresh; it is on the screen already.
  if (havePage_ && visible == shownPage_ && palette == shownPalette_) return;
  shownPage_ = visible;
  shownPalette_ = palette;
  havePage_ = true;
  uploadPage();
  drawFrame();
}

void SdlHost::uploadPage() {
  if (havePage_ && onSurface_)
    pageToArgb(shownPage_, shownPalette_, pagePixels_.data(), kScreenWidth);
  if (!havePage_ || pageTexture_ == nullptr) return;
  void* pixels = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(pageTexture_, nullptr, &pixels, &pitchBytes) != 0) return;
  pageToArgb(shownPage_, shownPalette_, static_cast<std::uint32_t*>(pixels),
             static_cast<std::size_t>(pitchBytes) / sizeof(std::uint32_t));
  SDL_UnlockTexture(pageTexture_);
}

void SdlHost::drawOnSurface() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const ViewLayout v = layoutView(surface->w, surface->h, 16384, settings_.look);
  if (surface != laidOutFor_ || surface->w != laidOutWidth_ || surface->h != laidOutHeight_) {
    // A new window image (the window was made or resized): black bars, new taps.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    scaler_.layout(v.picture.width, v.picture.height, v.scaleX, v.scaleY);
    laidOutFor_ = surface;
    laidOutWidth_ = surface->w;
    laidOutHeight_ = surface->h;
  }
  if (havePage_ && (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0)) {
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(v.picture.y) * surface->pitch +
                   static_cast<std::ptrdiff_t>(v.picture.x) * 4;
    scaler_.scale(pagePixels_.data(), reinterpret_cast<std::uint32_t*>(pixels),
                  static_cast<std::size_t>(surface->pitch) / 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(window_);
}

void SdlHost::drawFrame() {
  if (onSurface_) {
    drawOnSurface();
    return;
  }
  if (renderer_ == nullptr) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (havePage_ && pageTexture_ != nullptr) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const ViewLayout v = layoutView(w, h, maxTextureSize_, settings_.look);
    if (sharpTexture_ == nullptr || v.scaleX != sharpScaleX_ || v.scaleY != sharpScaleY_) {
      if (sharpTexture_ != nullptr) SDL_DestroyTexture(sharpTexture_);
      sharpTexture_ =
          SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                            kScreenWidth * v.scaleX, kScreenHeight * v.scaleY);
      if (sharpTexture_ != nullptr) SDL_SetTextureScaleMode(sharpTexture_, SDL_ScaleModeLinear);
      sharpScaleX_ = v.scaleX;
      sharpScaleY_ = v.scaleY;
    }
    const SDL_Rect dest{v.picture.x, v.picture.y, v.picture.width, v.picture.height};
    if (sharpTexture_ != nullptr && SDL_SetRenderTarget(renderer_, sharpTexture_) == 0) {
      SDL_RenderCopy(renderer_, pageTexture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, sharpTexture_, nullptr, &dest);
    } else {
      // A renderer without target textures: an uneven but usable picture.
      SDL_RenderCopy(renderer_, pageTexture_, nullptr, &dest);
    }
  }
  SDL_RenderPresent(renderer_);
}

void SdlHost::releaseTextures() {
  if (sharpTexture_ != nullptr) SDL_DestroyTexture(sharpTexture_);
  if (pageTexture_ != nullptr) SDL_DestroyTexture(pageTexture_);
  sharpTexture_ = nullptr;
  pageTexture_ = nullptr;
  sharpScaleX_ = 0;
  sharpScaleY_ = 0;
}

void SdlHost::takePicture() {
  if (!pictureTaker_ || !havePage_) return;
  int w = 0;
  int h = 0;
  if (renderer_ != nullptr)
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  else
    SDL_GetWindowSize(window_, &w, &h);
  pictureTaker_(shownPage_, shownPalette_, pictureMultiple(layoutView(w, h).picture.height));
}

void SdlHost::setTitleNote(const std::string& note) {
  SDL_SetWindowTitle(window_, note.empty() ? kTitle : (std::string(kTitle) + " - " + note).c_str());
}

void SdlHost::showPaused(bool paused) {
  SDL_SetWindowTitle(window_, paused ? kPausedTitle : kTitle);
  // The device takes no samples while paused: the tone under way stops where it is, and the
  // tone clock sees the gap when the device starts again.
  if (audioDevice_ != 0) SDL_PauseAudioDevice(audioDevice_, paused ? 1 : 0);
}

void SdlHost::startTone(float freqHz, double startTime, double durationSeconds) {
  if (audioDevice_ == 0) return;
  SDL_LockAudioDevice(audioDevice_);
  const ToneClock::Span span =
      audio_.clock.place(startTime, startTime + durationSeconds,
                         std::max(audio_.synth.earliestStart(), audio_.synth.queuedEnd()));
  audio_.synth.schedule(freqHz, span.start, span.end);
  SDL_UnlockAudioDevice(audioDevice_);
}

}  // namespace gs
