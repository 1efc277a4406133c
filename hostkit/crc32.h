#pragma once
// The CRC-32 of zip and PNG (reflected polynomial 0xEDB88320): the trace's picture checks and
// the recording's block checks.

#include <cstddef>
#include <cstdint>

namespace gs {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size);
// Goes on from the CRC of earlier bytes (0 before the first), so data can come in pieces.
std::uint32_t crc32(std::uint32_t crcSoFar, const std::uint8_t* data, std::size_t size);
// The same a byte at a time through tables, on any processor: what the fast path is held to.
std::uint32_t crc32ByTables(std::uint32_t crcSoFar, const std::uint8_t* data, std::size_t size);

}  // namespace gs
