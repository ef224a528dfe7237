#pragma once
// The spectrum analyser's remote service "NewService" of the library "NewLibrary": its interface,
// the factory that makes proxies, and the proxy that turns each operation into one exchange.
//
// Operation names go on the wire exactly as declared here, misspellings included:
// "getIntegeration" and "getAmbiant" are what the analyser knows; "getIntegration" is another
// operation.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "analyser/AnalyserErrors.h"
#include "analyser/Remoting.h"

namespace zoki {

inline constexpr const char* kLibraryName = "NewLibrary";
inline constexpr const char* kServiceName = "NewService";
inline constexpr const char* kResultName = "Result";
inline constexpr const char* kValueName = "value";
// The identity of INewService.
inline constexpr const char* IID_NewService = "{43432B22-D88F-4C24-9E2D-417F17D9BC0F}";

// The library's default namespaces.
QString DefaultNamespaces();

// Every operation is synchronous: it returns once the analyser's answer has been read, or raises
// one of the failures of AnalyserErrors.h.
class INewService {
 public:
  virtual ~INewService() = default;
  virtual bool setDelFiles() = 0;                                      // 0
  virtual bool getRun() = 0;                                           // 1
  virtual void setRun(bool value) = 0;                                 // 2
  virtual bool getScan() = 0;                                          // 3
  virtual void setScan(bool value) = 0;                                // 4
  virtual void setTerminate(bool value) = 0;                           // 5
  virtual bool getWaterRun() = 0;                                      // 6
  virtual void setWaterRun(bool value) = 0;                            // 7
  virtual bool getHit() = 0;                                           // 8
  virtual std::int32_t getBin() = 0;                                   // 9
  virtual void setReferenceFrequency(std::int64_t value) = 0;          // 10
  virtual std::int64_t getFrequencyET() = 0;                           // 11
  virtual std::int32_t getAudioFreq() = 0;                             // 12
  virtual double getVerticalRange() = 0;                               // 13
  virtual double getAmplitude() = 0;                                   // 14
  virtual std::int64_t getAmbiant() = 0;                               // 15
  virtual double getBinWidth() = 0;                                    // 16
  virtual std::int32_t getThreshold() = 0;                             // 17
  virtual std::int32_t getIntegeration() = 0;                          // 18
  virtual std::int32_t getLinesPerFrame() = 0;                         // 19
  virtual QString getWAVFileName() = 0;                                // 20
  virtual QString getJPGFileName() = 0;                                // 21
  virtual std::int32_t getSum(std::int32_t A, std::int32_t B) = 0;     // 22
  virtual std::int32_t getIntegration() = 0;                           // 23
  virtual std::int32_t getFFTSize() = 0;                               // 24
  virtual std::int32_t getSegmentSize() = 0;                           // 25
  // The station document as 8-bit ANSI text; its bytes go on the wire unchanged.
  virtual bool setWavZML(const QByteArray& value) = 0;                 // 26
  virtual void setSnapShot(const QString& value) = 0;                  // 27
  virtual QString getSnapShot() = 0;                                   // 28
  virtual void setReset(bool value) = 0;                               // 29
};

class TNewService_Proxy : public INewService {
 public:
  TNewService_Proxy(TBinMessage& message, THTTPChannel& channel)
      : message_(message), channel_(channel) {}
  QString GetInterfaceName() const { return QString::fromLatin1(kServiceName); }

  bool setDelFiles() override;
  bool getRun() override;
  void setRun(bool value) override;
  bool getScan() override;
  void setScan(bool value) override;
  void setTerminate(bool value) override;
  bool getWaterRun() override;
  void setWaterRun(bool value) override;
  bool getHit() override;
  std::int32_t getBin() override;
  void setReferenceFrequency(std::int64_t value) override;
  std::int64_t getFrequencyET() override;
  std::int32_t getAudioFreq() override;
  double getVerticalRange() override;
  double getAmplitude() override;
  std::int64_t getAmbiant() override;
  double getBinWidth() override;
  std::int32_t getThreshold() override;
  std::int32_t getIntegeration() override;
  std::int32_t getLinesPerFrame() override;
  QString getWAVFileName() override;
  QString getJPGFileName() override;
  std::int32_t getSum(std::int32_t A, std::int32_t B) override;
  std::int32_t getIntegration() override;
  std::int32_t getFFTSize() override;
  std::int32_t getSegmentSize() override;
  bool setWavZML(const QByteArray& value) override;
  void setSnapShot(const QString& value) override;
  QString getSnapShot() override;
  void setReset(bool value) override;

 private:
  // One exchange; returns the "Result" of type `result`, or nothing for an operation without.
  wire::TValue call(const char* operation, std::initializer_list<wire::TParam> params,
                    std::optional<wire::TType> result);
  TBinMessage& message_;
  THTTPChannel& channel_;
};

class CoNewService {
 public:
  static std::unique_ptr<INewService> Create(TBinMessage& message, THTTPChannel& channel);
};

}  // namespace zoki
