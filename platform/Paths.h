#pragma once
// Where the station keeps its files on this platform. Every folder is an XDG folder unless a
// test or the operator moves it with an environment variable.
#include <QString>

namespace zoki {

// $ZOKI_CONFIG_DIR, else $XDG_CONFIG_HOME/ZOKI Net (~/.config/ZOKI Net).
QString ConfigDir();
// $ZOKI_DATA_DIR, else $XDG_DATA_HOME/ZOKI (~/.local/share/ZOKI).
QString DataDir();
// The settings file (the registry keys of the five windows that keep settings).
QString SettingsFile();
// The logins file (the "Passwords" keys), written by the operator only.
QString LoginsFile();
// The diagnostic log file.
QString LogFile();
// The folder of the star catalogue and constellation figures the sky map draws its chart from:
// $ZOKI_CHART_DIR, else the catalogue package's folder (/usr/share/xplanet).
QString ChartDataDir();

}  // namespace zoki
