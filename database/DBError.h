#pragma once
// The data layer's failures, shared by the station's connection, the grids' sessions and the
// queries.
#include <QString>
#include <stdexcept>

namespace zoki {

// A failure of the data layer (a closed query, a missing column, a failed statement).
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
  virtual QString ClassName() const { return QStringLiteral("EDatabaseError"); }
};

// The server or the client library refused a statement or a connect.
class EMyError : public EDatabaseError {
 public:
  EMyError(int code, const QString& message) : EDatabaseError(message), ErrorCode(code) {}
  QString ClassName() const override { return QStringLiteral("EMyError"); }
  int ErrorCode;
};

// The class name shown in the store's failure boxes.
QString ExceptionClassName(const std::exception& e);

// Whether the client library gave up on a statement whose answer did not come (the server may be
// running it still), as opposed to a statement the server refused or never received.
bool GaveUpDuringStatement(int errorCode);

}  // namespace zoki
