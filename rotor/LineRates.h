#pragma once
// The rates the rotor line runs at, with their terminal speed codes: the library opens the line
// at one of them, and the simulator reads back which one it was opened at.
#include <termios.h>

#include <cstdint>
#include <utility>

namespace zoki::rotor {

inline constexpr std::pair<std::uint32_t, speed_t> kLineRates[] = {
    {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

inline constexpr bool IsLineRate(std::uint32_t baud) {
  for (const auto& [rate, code] : kLineRates)
    if (rate == baud) return true;
  return false;
}

}  // namespace zoki::rotor
