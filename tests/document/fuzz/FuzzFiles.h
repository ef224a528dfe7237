#pragma once
// The folder the document targets write their files in: one in memory where the machine has one
// (/dev/shm), since a save flushes its file to the disk and that flush would otherwise cost more
// than the parsing under test.
#include <QDir>
#include <QTemporaryDir>

namespace zoki::fuzz {

inline const QTemporaryDir& FilesDir() {
  static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/zoki-fuzz-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/zoki-fuzz-XXXXXX"));
  if (!dir.isValid()) __builtin_trap();
  return dir;
}

}  // namespace zoki::fuzz
