#pragma once
// Where the spectrum analyser's remote service is reached.
#include <QString>

namespace zoki {

inline constexpr const char* kDefaultAnalyserURL = "http://127.0.0.1:8099/bin";

struct TAnalyserSettings {
  QString URL = QString::fromLatin1(kDefaultAnalyserURL);
};

// Reads "\SOFTWARE\ZOKI Net\Analyser"; a missing or unreadable value keeps its default.
TAnalyserSettings ReadAnalyserSettings();

}  // namespace zoki
