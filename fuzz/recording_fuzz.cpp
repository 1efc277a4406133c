// The recording reader on any bytes, and the game replayed from whatever it accepts. A file is
// refused with one line of reason, or replayed to an end: its own, a cut-off one, or a failure
// the reader names; never a crash or a hang.
//
// Input: a first byte, then the rest. With bit 0 of the first byte clear, the rest is the file
// as it is. With it set, the rest is the insides of blocks, which the harness frames as a writer
// would (a good header, each block numbered, sized and given its check sum), so the fuzzer's
// bytes reach the segments and the game instead of failing a check sum. Then each block is two
// bytes of length, little-endian (bit 15: the last block, with the end mark), and that many bytes
// of segments; bits 1-2 of the first byte choose the key repeat setting.

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "app/game_flow.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_target.h"
#include "hostkit/crc32.h"
#include "hosts/sim/sim_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "session/recording.h"
#include "session/recording_hosts.h"

namespace {

using gs::fuzz::check;

// The replay may run this long in the session's time at most.
constexpr double kMaxSeconds = 3600.0;
constexpr std::array<const char*, 4> kRepeats{"pc", "system", "250,30", "0,1000"};

void putVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80U) {
    out.push_back(static_cast<char>(v | 0x80U));
    v >>= 7U;
  }
  out.push_back(static_cast<char>(v));
}

void putCrc(std::string& out, std::string_view bytes) {
  const std::uint32_t c =
      gs::crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(c >> (8U * i)));
}

std::string framed(std::uint8_t mode, const std::uint8_t* data, std::size_t size) {
  gs::StringSink sink;
  gs::RecordingWriter header(
      sink, gs::RecordingHeader{gs::kRecordingFormatVersion, std::string(gs::gameVersion()),
                                kRepeats[(mode >> 1U) & 3U]});
  std::string out = sink.bytes();
  std::uint64_t index = 0;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const unsigned length = data[at] | static_cast<unsigned>(data[at + 1]) << 8U;
    at += 2;
    const std::size_t n = std::min<std::size_t>(length & 0x7FFFU, size - at);
    std::string payload;
    putVarint(payload, index++);
    payload.push_back(static_cast<char>((length & 0x8000U) != 0 ? 1 : 0));
    payload.append(reinterpret_cast<const char*>(data + at), n);
    at += n;
    putVarint(out, payload.size());
    out += payload;
    putCrc(out, payload);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes = (data[0] & 1U) != 0
                                ? framed(data[0], data + 1, size - 1)
                                : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  auto reader = gs::RecordingReader::open(bytes, error);
  if (!reader) {
    check(!error.empty(), "a refused file has a reason");
    check(error.find('\n') == std::string::npos, "the reason is one line");
    return 0;
  }
  const auto repeat = gs::parseKeyRepeat(reader->header().keyRepeat);
  check(repeat.has_value(), "an accepted file has a key repeat setting the game knows");

  gs::SimHost sim(0.0, std::numeric_limits<double>::infinity());
  gs::ReplayOptions options;
  options.until = kMaxSeconds;
  gs::ReplayHost host(*reader, sim, options);
  gs::Services dos(host, *repeat);
  gs::gameFlow(dos);

  check(reader->failure().find('\n') == std::string::npos, "a replay's failure is one line");
  if (!reader->failure().empty()) check(host.ranOut(), "a failure ends the replay");
  return 0;
}
