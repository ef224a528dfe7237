/*
 * Implements the NewService proxy: each interface method hands its operation name, its arguments
 * and the type it expects back to call, which builds the request in the borrowed TBinMessage,
 * sends it through the borrowed THTTPChannel and reads back the one typed "Result", or checks that
 * none came. The message and the channel are held by reference, so whoever passes them to
 * CoNewService::Create must keep them alive as long as the proxy. Setters send their one argument
 * under the name "value", while getSum names its two arguments itself.
 */
#include "analyser/NewLibrary_Intf.h"

namespace zoki {

using wire::TParam;
using wire::TType;
using wire::TValue;

QString DefaultNamespaces() { return QString::fromLatin1(kLibraryName); }

// The proxy is handed out as INewService and holds the caller's message and channel by reference.
std::unique_ptr<INewService> CoNewService::Create(TBinMessage& message, THTTPChannel& channel) {
  return std::make_unique<TNewService_Proxy>(message, channel);
}

TValue TNewService_Proxy::call(const char* operation, std::initializer_list<TParam> params,
                               std::optional<TType> result) {
  // The message is cleaned up whether or not the exchange raised, so the next call starts afresh.
  struct Cleanup {
    TBinMessage& m;
    ~Cleanup() { m.Clear(); }
  } cleanup{message_};
  // InitializeRequest clears the message first as well, so a request never carries parameters that
  // were left over from an earlier call.
  message_.InitializeRequest(kLibraryName, GetInterfaceName().toStdString(), operation);
  for (const TParam& p : params) message_.Write(p.name, p.value);
  // Dispatch raises on a transport, HTTP, message or server failure, and the caller then gets that
  // exception in place of a result.
  channel_.Dispatch(message_);
  // An empty optional marks an operation without a result: the answer must then carry no parameter
  // at all, and the void wrappers ignore the default TValue returned.
  if (!result) {
    message_.ExpectNoValues();
    return {};
  }
  // Read allows exactly one parameter, named "Result" and of the asked type, so an Integer answer
  // to getRun raises EMessageError instead of reading the wrong member; the value is copied out
  // before Cleanup clears the message.
  return message_.Read(kResultName, *result);
}

namespace {
// Wraps a setter's single argument under the parameter name the analyser expects.
TParam value(TValue v) { return {kValueName, std::move(v)}; }
}  // namespace

// Each wrapper takes only the TValue member that matches the type it asked for, which Read has
// already checked.
bool TNewService_Proxy::setDelFiles() { return call("setDelFiles", {}, TType::Boolean).b; }
bool TNewService_Proxy::getRun() { return call("getRun", {}, TType::Boolean).b; }
void TNewService_Proxy::setRun(bool v) { call("setRun", {value(TValue::Bool(v))}, {}); }
bool TNewService_Proxy::getScan() { return call("getScan", {}, TType::Boolean).b; }
void TNewService_Proxy::setScan(bool v) { call("setScan", {value(TValue::Bool(v))}, {}); }
void TNewService_Proxy::setTerminate(bool v) { call("setTerminate", {value(TValue::Bool(v))}, {}); }
bool TNewService_Proxy::getWaterRun() { return call("getWaterRun", {}, TType::Boolean).b; }
void TNewService_Proxy::setWaterRun(bool v) { call("setWaterRun", {value(TValue::Bool(v))}, {}); }
bool TNewService_Proxy::getHit() { return call("getHit", {}, TType::Boolean).b; }
std::int32_t TNewService_Proxy::getBin() { return call("getBin", {}, TType::Integer).i; }
void TNewService_Proxy::setReferenceFrequency(std::int64_t v) {
  call("setReferenceFrequency", {value(TValue::Int64(v))}, {});
}
std::int64_t TNewService_Proxy::getFrequencyET() {
  return call("getFrequencyET", {}, TType::Int64).l;
}
std::int32_t TNewService_Proxy::getAudioFreq() { return call("getAudioFreq", {}, TType::Integer).i; }
double TNewService_Proxy::getVerticalRange() {
  return call("getVerticalRange", {}, TType::Double).d;
}
double TNewService_Proxy::getAmplitude() { return call("getAmplitude", {}, TType::Double).d; }
std::int64_t TNewService_Proxy::getAmbiant() { return call("getAmbiant", {}, TType::Int64).l; }
double TNewService_Proxy::getBinWidth() { return call("getBinWidth", {}, TType::Double).d; }
std::int32_t TNewService_Proxy::getThreshold() { return call("getThreshold", {}, TType::Integer).i; }
std::int32_t TNewService_Proxy::getIntegeration() {
  return call("getIntegeration", {}, TType::Integer).i;
}
std::int32_t TNewService_Proxy::getLinesPerFrame() {
  return call("getLinesPerFrame", {}, TType::Integer).i;
}
QString TNewService_Proxy::getWAVFileName() {
  return QString::fromStdString(call("getWAVFileName", {}, TType::String).s);
}
QString TNewService_Proxy::getJPGFileName() {
  return QString::fromStdString(call("getJPGFileName", {}, TType::String).s);
}
std::int32_t TNewService_Proxy::getSum(std::int32_t A, std::int32_t B) {
  // The arguments go on the wire in the order written here, A first and then B.
  return call("getSum", {{"A", TValue::Int(A)}, {"B", TValue::Int(B)}}, TType::Integer).i;
}
std::int32_t TNewService_Proxy::getIntegration() {
  return call("getIntegration", {}, TType::Integer).i;
}
std::int32_t TNewService_Proxy::getFFTSize() { return call("getFFTSize", {}, TType::Integer).i; }
std::int32_t TNewService_Proxy::getSegmentSize() {
  return call("getSegmentSize", {}, TType::Integer).i;
}
bool TNewService_Proxy::setWavZML(const QByteArray& v) {
  // The document travels as AnsiString, which the encoder sends without a UTF-8 check;
  // setSnapShot's QString goes as String, which the encoder requires to be valid UTF-8.
  return call("setWavZML", {value(TValue::Ansi(v.toStdString()))}, TType::Boolean).b;
}
void TNewService_Proxy::setSnapShot(const QString& v) {
  call("setSnapShot", {value(TValue::Str(v.toStdString()))}, {});
}
QString TNewService_Proxy::getSnapShot() {
  return QString::fromStdString(call("getSnapShot", {}, TType::String).s);
}
void TNewService_Proxy::setReset(bool v) { call("setReset", {value(TValue::Bool(v))}, {}); }

}  // namespace zoki
