#pragma once
// The station's log: what the station decided on its own that the operator must be able to find
// later (a settings group it replaced with its defaults, say). Each note is one line with its UTC
// time in the log file of the data folder (Paths.h: LogFile) and on standard error, and is
// signalled, so the main window can show it in its alert panel.
#include <QObject>
#include <QString>

namespace zoki {

class TStationLog : public QObject {
  Q_OBJECT
 public:
  // Writes the note, followed by `detail`, to the log file and standard error, then signals the
  // note alone.
  void Note(const QString& text, const QString& detail = QString());

 signals:
  void noted(const QString& text);
};

TStationLog& StationLog();

}  // namespace zoki
