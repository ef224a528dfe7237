#include "analyser/AnalyserSettings.h"

#include "platform/Settings.h"

namespace zoki {

namespace {
void readPositive(TRegistry& reg, const char* name, int& into) {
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
    readPositive(reg, "ConnectTimeout", s.ConnectTimeoutMs);
    readPositive(reg, "SendTimeout", s.SendTimeoutMs);
    readPositive(reg, "ReceiveTimeout", s.ReceiveTimeoutMs);
    readPositive(reg, "LowSpeedLimit", s.LowSpeedLimit);
    readPositive(reg, "LowSpeedTime", s.LowSpeedTime);
  }
  // The local run may move the analyser for one run without touching the settings.
  const QString runURL = qEnvironmentVariable("ZOKI_ANALYSER_URL").trimmed();
  if (!runURL.isEmpty()) s.URL = runURL;
  return s;
}

}  // namespace zoki
