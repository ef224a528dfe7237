#include "analyser/AnalyserSettings.h"

#include "platform/Settings.h"

namespace zoki {

TAnalyserSettings ReadAnalyserSettings() {
  TAnalyserSettings s;
  TRegistry reg;
  if (reg.OpenKeyReadOnly("\\SOFTWARE\\ZOKI Net\\Analyser")) {
    const QString url = reg.ReadString("URL").trimmed();
    if (!url.isEmpty()) s.URL = url;
  }
  return s;
}

}  // namespace zoki
