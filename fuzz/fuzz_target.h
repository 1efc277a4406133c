#pragma once
// The entry point every fuzz target defines. libFuzzer calls it directly; the replay program
// (replay_main.cpp) calls it once per corpus file, so the corpus runs under plain CTest too.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
