#include "analyser/AnalyserSettings.h"

#include "platform/Settings.h"

namespace zoki {

namespace {
void readTimeout(TRegistry& reg, const char* name, int& into) {
  if (!reg.ValueExists(name)) return;
  try {
    const int v = reg.ReadInteger(name);
    if (v > 0) into = v;
  } catch (const ERegistryException&) {
    // An unreadable value keeps the default.
  }
}
}  // namespace

TAnalyserSettings ReadAnalyserSettings() {
  TAnalyserSettings s;
  TRegistry reg;
  if (reg.OpenKeyReadOnly("\\SOFTWARE\\ZOKI Net\\Analyser")) {
    const QString url = reg.ReadString("URL").trimmed();
    if (!url.isEmpty()) s.URL = url;
    readTimeout(reg, "ConnectTimeout", s.ConnectTimeoutMs);
    readTimeout(reg, "SendTimeout", s.SendTimeoutMs);
    readTimeout(reg, "ReceiveTimeout", s.ReceiveTimeoutMs);
  }
  return s;
}

}  // namespace zoki
