/*
 * Builds the station's folder and file paths from environment variables with fallback defaults.
 * Each call reads the environment again, so a change is seen on the next call.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QProcessEnvironment>

namespace zoki {
namespace {

// An empty variable counts as unset, and the fallback is taken relative to the home folder.
QString xdg(const char* var, const char* fallbackBelowHome) {
  const QString v = qEnvironmentVariable(var);
  if (!v.isEmpty()) return v;
  return QDir::homePath() + "/" + fallbackBelowHome;
}

}  // namespace

QString ConfigDir() {
  const QString v = qEnvironmentVariable("ZOKI_CONFIG_DIR");
  if (!v.isEmpty()) return v;
  return xdg("XDG_CONFIG_HOME", ".config") + "/ZOKI Net";
}

QString DataDir() {
  const QString v = qEnvironmentVariable("ZOKI_DATA_DIR");
  if (!v.isEmpty()) return v;
  return xdg("XDG_DATA_HOME", ".local/share") + "/ZOKI";
}

QString SettingsFile() { return ConfigDir() + "/settings.ini"; }
QString LoginsFile() { return ConfigDir() + "/logins.ini"; }
QString LogFile() { return DataDir() + "/MyFirstLog.csl"; }

QString ChartDataDir() {
  const QString v = qEnvironmentVariable("ZOKI_CHART_DIR");
  // The chart folder has no XDG fallback, only a fixed folder.
  return v.isEmpty() ? QStringLiteral("/usr/share/xplanet") : v;
}

}  // namespace zoki
