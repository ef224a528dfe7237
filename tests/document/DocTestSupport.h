#pragma once
// Helpers shared by the document tests: the built-in document, locale switching, temporary
// files, and a file-size limit that makes writes fail half-way.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include "document/XMLDoc.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"  // readable failure output for texts

namespace zoki::test {

QByteArray DefaultZMLBytes();
void LoadDefault(TXMLDocument& doc);
QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray Bytes(std::initializer_list<int> values);

// Switches the process locale for one scope.
class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

// Counts the emissions of one signal.
class SignalCount {
 public:
  template <class Signal>
  SignalCount(TXMLDocument* doc, Signal signal)
      : connection_(QObject::connect(doc, signal, doc, [this] { ++count_; })) {}
  ~SignalCount() { QObject::disconnect(connection_); }
  int count() const { return count_; }

 private:
  QMetaObject::Connection connection_;
  int count_ = 0;
};

// Whether a strict XML 1.0 parser (libxml2's xmllint) takes the bytes as a well-formed document;
// `why` gets its complaint.
bool WellFormed(const QByteArray& bytes, QString* why = nullptr);

// Runs a program and returns its standard output; fails the test when it exits non-zero.
QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr);

}  // namespace zoki::test
