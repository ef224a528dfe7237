// The main window's calls to the spectrum analyser.
#include <optional>

#include "analyser/AnalyserErrors.h"
#include "analyser/NewLibrary_Intf.h"
#include "control/uZOKI.h"
#include "equipment/uSDRConsole.h"
#include "platform/EventWait.h"
#include "ui_uZOKI.h"

using namespace zoki;

namespace {

// What a wrapper does when its call fails: the alert text, and the state the machine is sent to
// next. An empty state leaves the machine where it is; of the wrappers here, only setWavZML uses
// that.
struct TFailure {
  const char* text;
  std::optional<TState> state;
};

// Sorts the exception being handled by rethrowing it and catching it by type. It must only be
// called inside a catch handler: a bare throw with no active exception ends the program through
// std::terminate.
bool isTransportFailure() {
  try {
    throw;
  } catch (const ETransportError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// One call on a fresh proxy. Whatever goes wrong (no analyser, HTTP failure, an unreadable
// answer, the analyser's own exception, even running out of memory) ends here: the failure's
// text goes into the alert panel, its state becomes the next state, and the fallback is returned.
template <class T, class Op>
T Call(TfrmZOKI& w, const TFailure& failure, T fallback, Op op) {
  // The flag is cleared first so that it tells about this call alone. The missing-link and
  // link-down checks throw into the same handler, so they get the same alert, state and fallback
  // as a real failure. The proxy is made anew for each call and destroyed when the call returns.
  try {
    w.LastAnalyserCallFailed = false;
    if (!w.ROMessage || !w.ROChannel) throw EAnalyserError("the analyser link is not set up");
    if (w.AnalyserLinkDown()) throw EAnalyserError("not tried: the analyser did not answer");
    const std::unique_ptr<INewService> proxy = CoNewService::Create(*w.ROMessage, *w.ROChannel);
    return op(*proxy);
  } catch (...) {
    // The failure's state is not the one the operator's input held meanwhile was made for.
    DropHeldInput();
    // Only a transport failure marks the round down. The analyser's own exception or an unreadable
    // answer leaves the round's later calls free to be tried.
    if (isTransportFailure()) w.AnalyserTransportFailed();
    w.LastAnalyserCallFailed = true;
    ++w.AnalyserFailures;
    w.setAlert(failure.text);
    // The last failing call of a run decides the state. For example, in getET every failure sets
    // EnterSetup; in a handler that calls setDelFiles after a failed getter, a failed setDelFiles
    // leaves EnterOff.
    if (failure.state) w.setState(*failure.state);
    return fallback;
  }
}

// The void form wraps the operation in one that returns true, so it reuses the same handler with
// false as the fallback; the result is dropped.
template <class Op>
void Call(TfrmZOKI& w, const TFailure& failure, Op op) {
  Call(w, failure, false, [&](INewService& s) {
    op(s);
    return true;
  });
}

}  // namespace

// Saves the enclosing round's down flag and starts this round with its link up, so a nested round
// tries its calls even after the outer one's link failed. The destructor puts the outer flag back.
// FRounds counts the nesting: with no round open, AnalyserTransportFailed marks nothing and every
// call is tried. Example: in a tick's round, getHit times out, so getBin and the rest fail at once
// with their own texts; when the round ends, the flag returns to its earlier value.
TfrmZOKI::TAnalyserRound::TAnalyserRound(TfrmZOKI& w) : w_(w), outerDown_(w.FLinkDown) {
  ++w_.FRounds;
  w_.FLinkDown = false;
}

TfrmZOKI::TAnalyserRound::~TAnalyserRound() {
  --w_.FRounds;
  w_.FLinkDown = outerDown_;
}

// A failure here sends the machine to Off rather than Setup, and reports false.
bool TfrmZOKI::setDelFiles() {
  return Call(*this, {"Fail DelFiles. SpecAna off line?", EnterOff}, false,
              [](INewService& s) { return s.setDelFiles(); });
}

QString TfrmZOKI::getJPGFileName() {
  return Call(*this, {"Fail getJPGFile", EnterSetup}, QString(),
              [](INewService& s) { return s.getJPGFileName(); });
}

QString TfrmZOKI::getWAVFileName() {
  return Call(*this, {"Fail getWAVFile", EnterSetup}, QString(),
              [](INewService& s) { return s.getWAVFileName(); });
}

std::int32_t TfrmZOKI::getLinesPerFrame() {
  return Call(*this, {"Fail getLinesPerFrame", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getLinesPerFrame(); });
}

std::int32_t TfrmZOKI::getIntegration() {
  return Call(*this, {"Fail getIntegeration", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getIntegeration(); });
}

std::int64_t TfrmZOKI::getAmbiant() {
  return Call(*this, {"Fail getAmbiant ", EnterSetup}, std::int64_t{0},
              [](INewService& s) { return s.getAmbiant(); });
}

float TfrmZOKI::getAmplitude() {
  return Call(*this, {"Fail getAmplitude ", EnterSetup}, 0.0f,
              [](INewService& s) { return static_cast<float>(s.getAmplitude()); });
}

std::int32_t TfrmZOKI::getAudioFreq() {
  return Call(*this, {"Fail getAudioFreq", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getAudioFreq(); });
}

std::int32_t TfrmZOKI::getBin() {
  return Call(*this, {"Fail getBin. SpecAna off line?", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getBin(); });
}

// The answer is also kept in FRun, so a failed call leaves FRun false as well as returning false.
bool TfrmZOKI::getRun() {
  FRun = Call(*this, {"Fail getRun. ", EnterSetup}, false,
              [](INewService& s) { return s.getRun(); });
  return FRun;
}

void TfrmZOKI::setRun(bool value) {
  // As with setDelFiles, a failure sends the machine to Off, not Setup.
  Call(*this, {"Fail setRun. SpecAna off line?", EnterOff},
       [value](INewService& s) { s.setRun(value); });
}

bool TfrmZOKI::getWaterRun() {
  return Call(*this, {"Fail getWaterRunning. ", EnterSetup}, false,
              [](INewService& s) { return s.getWaterRun(); });
}

void TfrmZOKI::setWaterRun(bool value) {
  Call(*this, {"Fail setWaterRunning.  ", EnterSetup},
       [value](INewService& s) { s.setWaterRun(value); });
}

void TfrmZOKI::setFrequencyReference(std::int64_t value) {
  Call(*this, {"Fail setReferenceFrequency. ", EnterSetup},
       [value](INewService& s) { s.setReferenceFrequency(value); });
  // Shown whether or not the analyser took it.
  ui->neReceiverFrequency->setValue(static_cast<double>(value));
}

bool TfrmZOKI::getScan() {
  return Call(*this, {"Fail getDetectRange", EnterSetup}, false,
              [](INewService& s) { return s.getScan(); });
}

void TfrmZOKI::setScan(bool value) {
  Call(*this, {"Fail setDetecting", EnterSetup}, [value](INewService& s) { s.setScan(value); });
}

void TfrmZOKI::setReset(bool value) {
  Call(*this, {"Fail setReset", EnterSetup}, [value](INewService& s) { s.setReset(value); });
}

// A failure changes no state and returns false, as a refusal does. Only LastAnalyserCallFailed
// tells the two apart.
bool TfrmZOKI::setWavZML(const QByteArray& value) {
  return Call(*this, {"Fail setZML", std::nullopt}, false,
              [&value](INewService& s) { return s.setWavZML(value); });
}

float TfrmZOKI::getVerticalRange() {
  return Call(*this, {"Fail getVerticalRange", EnterSetup}, 0.0f,
              [](INewService& s) { return static_cast<float>(s.getVerticalRange()); });
}

std::int32_t TfrmZOKI::getThreshold() {
  return Call(*this, {"Fail getThreshold", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getThreshold(); });
}

std::int32_t TfrmZOKI::getFFTSize() {
  return Call(*this, {"Fail getFFTSize", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getFFTSize(); });
}

std::int64_t TfrmZOKI::getFrequencyET() {
  return Call(*this, {"Fail getFrequencyET  ", EnterSetup}, std::int64_t{0},
              [](INewService& s) { return s.getFrequencyET(); });
}

std::int32_t TfrmZOKI::getSegmentSize() {
  return Call(*this, {"Fail getSegmentSize", EnterSetup}, std::int32_t{0},
              [](INewService& s) { return s.getSegmentSize(); });
}

float TfrmZOKI::getBinWidth() {
  // This is the only reading whose fallback is not zero or empty: a failed call gives 0.01.
  return Call(*this, {"Fail: getHzPerBin", EnterSetup}, 0.01f,
              [](INewService& s) { return static_cast<float>(s.getBinWidth()); });
}

bool TfrmZOKI::getHit() {
  return Call(*this, {"Fail getHit. SpecAna off line?", EnterSetup}, false,
              [](INewService& s) { return s.getHit(); });
}

void TfrmZOKI::setSnapShot(const QString& value) {
  Call(*this, {"FailCollectSnapShot", EnterSetup},
       [&value](INewService& s) { s.setSnapShot(value); });
}

// Each field is its own exchange on its own proxy. A failed one leaves its field at the fallback,
// and the rest are still tried unless the round's link went down. Any failure leaves the state at
// EnterSetup, so to know that the set is whole, compare AnalyserFailures before and after.
TET TfrmZOKI::getET() {
  TET et;
  et.Hit = getHit();
  et.Bin = getBin();
  et.AudioFreq = getAudioFreq();
  et.FrequencyET = getFrequencyET();
  et.Amplitude = getAmplitude();
  et.Ambiant = getAmbiant();
  et.FFTSize = static_cast<float>(getFFTSize());
  et.HzPerBin = getBinWidth();
  et.Threshold = static_cast<float>(getThreshold());
  et.SegmentSize = getSegmentSize();
  et.Integration = getIntegration();
  et.LinesPerFrame = getLinesPerFrame();
  et.WAVFileName = getWAVFileName();
  et.JPGFileName = getJPGFileName();
  return et;
}

// The receiver window's frequency: this does not go through Call, so there is no alert, fallback
// or state change here.
std::int64_t TfrmZOKI::getFrequencyReceiver() { return frmReceiver->GetReceiverFrequency(); }

void TfrmZOKI::setFrequencyReceiver(std::int64_t value) { frmReceiver->setReceiverFrequency(value); }
