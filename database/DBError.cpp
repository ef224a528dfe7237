/*
 * Builds the data layer's exceptions, gives their class names to the failure boxes, and singles
 * out a lost server connection among client error codes.
 */
#include "database/DBError.h"

#include <errmsg.h>

namespace zoki {

EDatabaseError::EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString ExceptionClassName(const std::exception& e) {
  if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->ClassName();
  return QStringLiteral("Exception");
}

bool GaveUpDuringStatement(int errorCode) {
  return errorCode == CR_SERVER_LOST;
}

}  // namespace zoki
