#include "platform/StationLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/Paths.h"

namespace zoki {

void TStationLog::Note(const QString& text, const QString& detail) {
  const QByteArray line = (QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'  ")) +
                           text + (detail.isEmpty() ? QString() : ' ' + detail) + '\n')
                              .toUtf8();
  std::fputs("zoki: ", stderr);
  std::fputs(line.constData(), stderr);
  std::fflush(stderr);
  // A log that cannot be written costs the line on disk, not the note: standard error and the
  // alert panel still have it.
  const QString path = LogFile();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line);
  emit noted(text);
}

TStationLog& StationLog() {
  static TStationLog log;
  return log;
}

}  // namespace zoki
