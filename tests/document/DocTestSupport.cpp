/*
 * Implements the document tests' helpers: the built-in document read from the Qt resource,
 * whole-file reads and writes, byte strings built from integers, and two wrappers that run
 * external programs through QProcess. WellFormed writes the bytes into a fresh temporary folder
 * and asks xmllint about them, and RunTool returns a program's standard output. Failures go
 * through gtest's ADD_FAILURE, so the calling test is marked failed but keeps running.
 */
#include "DocTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "platform/Files.h"

namespace zoki::test {

QByteArray DefaultZMLBytes() { return ReadWholeFile(QStringLiteral(":/GeneratedZML")); }

void LoadDefault(TXMLDocument& doc) { doc.LoadFromStream(DefaultZMLBytes()); }

QByteArray ReadFile(const QString& path) { return ReadWholeFile(path); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A failed open and a short write both count as a failure. The test goes on afterwards, so a
  // later read or tool sees whatever the file then holds.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
}

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  // Each int keeps only its low byte. Callers pass values from 0 to 255, for example (x * y) &
  // 0xFF.
  for (const int v : values) out.append(char(v));
  return out;
}

bool WellFormed(const QByteArray& bytes, QString* why) {
  // The QTemporaryDir removes the folder and the file when the function returns, which is after
  // xmllint has finished reading it.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("doc.xml"));
  WriteFile(file, bytes);
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
  // A timeout and a program that could not start both land here, and the bytes count as not well
  // formed.
  if (!lint.waitForFinished(30000)) {
    ADD_FAILURE() << "xmllint (libxml2-utils, installed by scripts/setup) did not run";
    return false;
  }
  if (why) *why = QString::fromUtf8(lint.readAllStandardError());
  // Both a normal exit and exit code 0 are required. With --noout nothing is printed on success,
  // so only standard error carries the complaint.
  return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000)) {
    ADD_FAILURE() << program.toStdString() << " did not run: " << process.errorString().toStdString();
    return {};
  }
  // When exitCode is given, the caller judges the result itself and a non-zero exit adds no
  // failure.
  if (exitCode) {
    *exitCode = process.exitCode();
  } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
  }
  // Standard output is returned even after a failure, so a caller comparing it sees a mismatch
  // rather than a crash.
  return process.readAllStandardOutput();
}

}  // namespace zoki::test
