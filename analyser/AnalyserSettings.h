#pragma once
// Where and how patiently the spectrum analyser's remote service is reached.
#include <QString>

namespace zoki {

inline constexpr const char* kDefaultAnalyserURL = "http://127.0.0.1:8099/bin";
// The analyser runs on this machine: a connection that does not come up within seconds will not
// come up at all, so the connect time-out is short.
inline constexpr int kDefaultConnectTimeoutMs = 3000;
inline constexpr int kDefaultSendTimeoutMs = 600000;
inline constexpr int kDefaultReceiveTimeoutMs = 600000;
// A peer that stays below this many bytes a second for this many seconds, a silent one included,
// ends the exchange: the two time-outs above bound the whole exchange, not a trickle, and every
// timer of the program waits while an exchange runs.
inline constexpr int kDefaultLowSpeedLimit = 64;  // bytes per second
inline constexpr int kDefaultLowSpeedTime = 15;   // seconds

struct TAnalyserSettings {
  QString URL = QString::fromLatin1(kDefaultAnalyserURL);
  int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
  int SendTimeoutMs = kDefaultSendTimeoutMs;
  int ReceiveTimeoutMs = kDefaultReceiveTimeoutMs;
  int LowSpeedLimit = kDefaultLowSpeedLimit;
  int LowSpeedTime = kDefaultLowSpeedTime;
};

// Reads "\SOFTWARE\ZOKI Net\Analyser" ("URL", "ConnectTimeout", "SendTimeout", "ReceiveTimeout",
// the time-outs in milliseconds, "LowSpeedLimit" in bytes a second, "LowSpeedTime" in seconds); a
// missing, unreadable or non-positive value keeps its default. $ZOKI_ANALYSER_URL, when set, takes
// the place of "URL".
TAnalyserSettings ReadAnalyserSettings();

}  // namespace zoki
