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

struct TAnalyserSettings {
  QString URL = QString::fromLatin1(kDefaultAnalyserURL);
  int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
  int SendTimeoutMs = kDefaultSendTimeoutMs;
  int ReceiveTimeoutMs = kDefaultReceiveTimeoutMs;
};

// Reads "\SOFTWARE\ZOKI Net\Analyser" ("URL", "ConnectTimeout", "SendTimeout", "ReceiveTimeout",
// the time-outs in milliseconds); a missing, unreadable or non-positive value keeps its default.
TAnalyserSettings ReadAnalyserSettings();

}  // namespace zoki
