#pragma once
// The ways a call to the spectrum analyser can fail. Every one reaches the caller of the proxy as
// an exception; the main window's wrappers turn them into an alert text and a fallback.
#include <stdexcept>
#include <string>

namespace zoki {

class EAnalyserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No exchange took place or it broke off: nothing listening, connect or transfer time-out,
// connection closed before the whole answer arrived.
class ETransportError : public EAnalyserError {
 public:
  using EAnalyserError::EAnalyserError;
};

// The analyser answered with an HTTP status other than 200 and no exception message.
class EHTTPError : public EAnalyserError {
 public:
  EHTTPError(long status, const std::string& what) : EAnalyserError(what), Status(status) {}
  long Status;
};

// The answer is not a well-formed message, or not the answer to the request that was sent.
class EMessageError : public EAnalyserError {
 public:
  using EAnalyserError::EAnalyserError;
};

// The analyser raised an exception while it handled the operation.
class EServerException : public EAnalyserError {
 public:
  EServerException(std::string className, std::string message)
      : EAnalyserError(className + ": " + message),
        ClassName(std::move(className)),
        Message(std::move(message)) {}
  std::string ClassName;
  std::string Message;
};

}  // namespace zoki
