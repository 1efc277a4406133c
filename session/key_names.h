#pragma once
// The names of keys, as key scripts write them and traces show them: one printable character
// (case as typed), or one of up down left right esc enter backspace space pause.

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace gs {

// The key a name stands for.
std::optional<KeyPress> keyFromName(std::string_view name);

// The name of a key as pollKey returned it ("n", "N", "up", "esc", ...).
std::string keyName(const std::string& polled);

}  // namespace gs
