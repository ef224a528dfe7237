#pragma once
// The library's bounds on the line, shared with its tests and the simulator.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zoki::rotor {

// How long a module may take to answer, beyond the time the two frames need on the line. A module
// answers within a few milliseconds; the rest is room for a busy computer, whose scheduler may
// hold either end of the line back for tens of milliseconds. Only a silent module waits it out.
inline constexpr int kReplyTimeoutMs = 150;
// Tries per call: one retry covers a reply lost or damaged on the line. Every command is
// idempotent (absolute positions and values), so a repeated request does no harm.
inline constexpr int kAttempts = 2;
// Addresses searched by NmcInit: 1..kMaxModules.
inline constexpr int kMaxModules = 31;

inline constexpr const char* kVersionText = "ZOKI rotor network 1.0, 2026-12-13";

// The wait for one reply: kReplyTimeoutMs plus both frames' time on the line at `baud`.
std::chrono::milliseconds ExchangeTimeout(std::size_t requestBytes, std::size_t replyBytes,
                                          std::uint32_t baud);
// Whether the line is open (NmcInit found modules and nothing has failed on it since).
bool LineOpen();

}  // namespace zoki::rotor
