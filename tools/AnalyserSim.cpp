/*
 * Simulates the analyser's remote service. Handle checks each request against the operation table,
 * may refuse Boolean operations, and passes the rest to operate. operate first lets a timed frame
 * end, then reads or changes the simulated state. Ending a frame (by time in advance, or by
 * FinishFrame) retires the previous frame's files, derives a repeatable detection from the frame
 * count and writes a WAV and a JPG for it. setWavZML retags that WAV and setDelFiles removes
 * retired, untagged files. Public methods take mutex_; the private helpers expect it to be held
 * already.
 */
#include "tools/AnalyserSim.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/Files.h"

namespace zoki::sim {

using wire::TKind;
using wire::TMessage;
using wire::TParam;
using wire::TType;
using wire::TValue;

namespace {

// What the simulated analyser is set to. Plausible values for an 11,025 Hz audio input.
constexpr int kSampleRate = 11025;
constexpr std::int32_t kFFTSize = 8192;
// About 1.3458 Hz per bin (11025 / 8192).
constexpr double kBinWidth = static_cast<double>(kSampleRate) / kFFTSize;
constexpr double kVerticalRange = 60.0;
constexpr std::int32_t kThreshold = 12;
constexpr std::int32_t kIntegration = 4;
constexpr std::int32_t kLinesPerFrame = 64;
constexpr std::int32_t kSegmentSize = 2048;

// Handle compares the request's parameters with params position by position, by name and type, so
// their order matters.
struct TOpSpec {
  const char* name;
  std::vector<std::pair<const char*, TType>> params;
  std::optional<TType> result;
};

// The service's 30 operations with their parameters and results.
const std::vector<TOpSpec>& operations() {
  // A nullopt result marks an operation that answers without a Result parameter; operate must
  // agree by clearing hasResult for it. Handle's refusal applies only to the Boolean results.
  static const std::vector<TOpSpec> ops = {
      {"setDelFiles", {}, TType::Boolean},
      {"getRun", {}, TType::Boolean},
      {"setRun", {{"value", TType::Boolean}}, std::nullopt},
      {"getScan", {}, TType::Boolean},
      {"setScan", {{"value", TType::Boolean}}, std::nullopt},
      {"setTerminate", {{"value", TType::Boolean}}, std::nullopt},
      {"getWaterRun", {}, TType::Boolean},
      {"setWaterRun", {{"value", TType::Boolean}}, std::nullopt},
      {"getHit", {}, TType::Boolean},
      {"getBin", {}, TType::Integer},
      {"setReferenceFrequency", {{"value", TType::Int64}}, std::nullopt},
      {"getFrequencyET", {}, TType::Int64},
      {"getAudioFreq", {}, TType::Integer},
      {"getVerticalRange", {}, TType::Double},
      {"getAmplitude", {}, TType::Double},
      {"getAmbiant", {}, TType::Int64},
      {"getBinWidth", {}, TType::Double},
      {"getThreshold", {}, TType::Integer},
      {"getIntegeration", {}, TType::Integer},
      {"getLinesPerFrame", {}, TType::Integer},
      {"getWAVFileName", {}, TType::String},
      {"getJPGFileName", {}, TType::String},
      {"getSum", {{"A", TType::Integer}, {"B", TType::Integer}}, TType::Integer},
      {"getIntegration", {}, TType::Integer},
      {"getFFTSize", {}, TType::Integer},
      {"getSegmentSize", {}, TType::Integer},
      {"setWavZML", {{"value", TType::AnsiString}}, TType::Boolean},
      {"setSnapShot", {{"value", TType::String}}, std::nullopt},
      {"getSnapShot", {}, TType::String},
      {"setReset", {{"value", TType::Boolean}}, std::nullopt},
  };
  return ops;
}

// Linear search that returns the first entry with this name, or nullptr for an unknown operation.
const TOpSpec* findOp(const std::string& name) {
  for (const TOpSpec& op : operations())
    if (name == op.name) return &op;
  return nullptr;
}

TMessage exceptionMessage(const std::string& cls, const std::string& text) {
  TMessage m;
  m.kind = TKind::Exception;
  m.exceptionClass = cls;
  m.exceptionMessage = text;
  return m;
}

// A small deterministic generator, so a run of the simulator is repeatable.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// An 8-bit mono WAV file with a tone in noise. With a station document it carries the document
// in a "ZML " chunk after the sound, as the station's file manager tags a WAV file.
QByteArray wavFile(int toneHz, std::uint32_t seed, const std::optional<std::string>& zml = {}) {
  // A quarter second: 11025 / 4 = 2756 samples (integer division).
  const int samples = kSampleRate / 4;
  QByteArray data(samples, '\0');
  for (int k = 0; k < samples; ++k) {
    // mix % 41 gives 0..40; minus 20 gives -20..20; divided by 128, the noise stays within about
    // ±0.156.
    const double noise = (static_cast<int>(mix(seed + k) % 41) - 20) / 128.0;
    const double tone = toneHz > 0 ? 0.4 * std::sin(2 * M_PI * toneHz * k / kSampleRate) : 0.0;
    // 8-bit WAV samples are unsigned and centred on 128; after the clamp, each sample lies between
    // 1 and 255.
    data[k] = static_cast<char>(std::lround(128 + 127 * std::clamp(tone + noise, -1.0, 1.0)));
  }
  auto le32 = [](std::uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  auto le16 = [](std::uint16_t v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  // The fmt chunk holds 16 bytes: PCM, mono, the sample rate, a byte rate equal to it (one byte
  // per sample), block align 1 and 8 bits.
  QByteArray fmt = le16(1) + le16(1) + le32(kSampleRate) + le32(kSampleRate) + le16(1) + le16(8);
  QByteArray body = "WAVE" + QByteArray("fmt ") + le32(fmt.size()) + fmt + "data" +
                    le32(data.size()) + data;
  // RIFF chunks start on even offsets, so an odd data chunk gets a pad byte that its size field
  // does not count.
  if (data.size() % 2) body += '\0';
  if (zml) {
    body += "ZML " + le32(static_cast<std::uint32_t>(zml->size()));
    body.append(zml->data(), static_cast<qsizetype>(zml->size()));
    if (zml->size() % 2) body += '\0';
  }
  // The RIFF size counts everything after the size field, "WAVE" included.
  return "RIFF" + le32(body.size()) + body;
}

// A waterfall-like picture: noise with a bright line at the detection's bin.
QImage waterfall(int width, int height, int markColumn, std::uint32_t seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Background values run from 20 to 79. The marked column and its two neighbours are set to
      // 250, so the line is three pixels wide.
      int v = 20 + static_cast<int>(mix(seed + y * width + x) % 60);
      if (markColumn >= 0 && std::abs(x - markColumn) <= 1) v = 250;
      img.setPixel(x, y, qRgb(v / 3, v, std::min(255, v + 40)));
    }
  }
  return img;
}

// Every file is replaced atomically, and a write that fails (a full disk) fails the save instead
// of leaving a cut-off file under the frame's name.
bool saveImage(const QImage& img, const QString& path) {
  try {
    WriteImageAtomic(path, img, "JPG");
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

bool saveBytes(const QByteArray& bytes, const QString& path) {
  try {
    WriteFileAtomic(path, bytes);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

// ParseScript matches script text against these names; CloseMidReply is written "close".
const char* FaultName(TFault f) {
  switch (f) {
    case TFault::None: return "none";
    case TFault::Refuse: return "refuse";
    case TFault::Exception: return "exception";
    case TFault::Http500: return "http500";
    case TFault::Garbage: return "garbage";
    case TFault::Truncated: return "truncated";
    case TFault::Oversized: return "oversized";
    case TFault::Bomb: return "bomb";
    case TFault::Trailing: return "trailing";
    case TFault::WrongOperation: return "wrongoperation";
    case TFault::WrongResult: return "wrongresult";
    case TFault::WrongType: return "wrongtype";
    case TFault::WrongKind: return "wrongkind";
    case TFault::CloseMidReply: return "close";
    case TFault::Huge: return "huge";
    case TFault::Delay: return "delay";
    case TFault::Trickle: return "trickle";
  }
  // Reached only for a value outside the listed enumerators.
  return "none";
}

// The script is comma-separated items of the form "operation=fault[:count][@delayMs]". Example:
// "getHit=garbage:2@500" gives Garbage for two calls, with 500 ms delay. '@' is cut first, so the
// count must come before the delay.
std::vector<TRule> ParseScript(const std::string& script) {
  std::vector<TRule> rules;
  std::size_t pos = 0;
  while (pos < script.size()) {
    std::size_t end = script.find(',', pos);
    if (end == std::string::npos) end = script.size();
    const std::string item = script.substr(pos, end - pos);
    pos = end + 1;
    // Empty items are skipped, so repeated or trailing commas are accepted.
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) throw std::invalid_argument("no operation in: " + item);
    TRule r;
    r.operation = item.substr(0, eq);
    std::string rest = item.substr(eq + 1);
    if (const std::size_t at = rest.find('@'); at != std::string::npos) {
      // std::stoi throws std::invalid_argument when no number follows the sign.
      r.delayMs = std::stoi(rest.substr(at + 1));
      rest.resize(at);
    }
    if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
      r.count = std::stoi(rest.substr(colon + 1));
      rest.resize(colon);
    }
    r.fault = TFault::None;
    // The loop starts at Refuse, so "none" is rejected along with any unknown name.
    for (int f = static_cast<int>(TFault::Refuse); f <= static_cast<int>(TFault::Trickle); ++f)
      if (rest == FaultName(static_cast<TFault>(f))) r.fault = static_cast<TFault>(f);
    if (r.fault == TFault::None) throw std::invalid_argument("unknown fault: " + rest);
    rules.push_back(r);
  }
  return rules;
}

// ---- TAnalyserSim

TAnalyserSim::TAnalyserSim(const TSimOptions& o)
    : folder_(o.folder), waterfallFile_(o.waterfallFile), rules_(o.rules), frameMs_(o.frameMs),
      hitEvery_(o.hitEvery), binWidth_(kBinWidth) {
  if (folder_.empty()) throw std::invalid_argument("the simulator needs a folder for its files");
  QDir().mkpath(QString::fromStdString(folder_));
  // The folder is canonicalised after creation, so snapshotAllowed compares against the resolved
  // path.
  folder_ = QFileInfo(QString::fromStdString(folder_)).canonicalFilePath().toStdString();
  snapshotDirs_.push_back(folder_);
  for (const std::string& d : o.snapshotDirs) {
    const QString c = QFileInfo(QString::fromStdString(d)).canonicalFilePath();
    // A snapshot folder that does not exist has no canonical path and is dropped.
    if (!c.isEmpty()) snapshotDirs_.push_back(c.toStdString());
  }
}

// The first rule with a nonzero count that names this operation, or "*", wins. A positive count is
// used up one call at a time; a negative count never runs out; zero means exhausted. delayMs is
// written only when a rule matches.
TFault TAnalyserSim::TakeFault(const std::string& operation, int* delayMs) {
  std::lock_guard lock(mutex_);
  for (TRule& r : rules_) {
    if (r.count == 0 || (r.operation != "*" && r.operation != operation)) continue;
    if (r.count > 0) --r.count;
    if (delayMs) *delayMs = r.delayMs;
    return r.fault;
  }
  return TFault::None;
}

void TAnalyserSim::AddRule(const TRule& rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(rule);
}

void TAnalyserSim::ClearRules() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

TMessage TAnalyserSim::Handle(const TMessage& request, bool refuse) {
  std::lock_guard lock(mutex_);
  // Every call is recorded before validation, so malformed requests show up in Calls() too.
  calls_.push_back(request.operation);
  if (request.kind != TKind::Request) return exceptionMessage("EBadRequest", "not a request");
  if (request.library != "NewLibrary" || request.service != "NewService")
    return exceptionMessage("EUnknownService",
                            "no service " + request.library + "." + request.service);
  const TOpSpec* op = findOp(request.operation);
  if (!op) return exceptionMessage("EUnknownOperation", "no operation " + request.operation);
  bool paramsOk = request.params.size() == op->params.size();
  for (std::size_t k = 0; paramsOk && k < op->params.size(); ++k)
    paramsOk = request.params[k].name == op->params[k].first &&
               request.params[k].value.type == op->params[k].second;
  if (!paramsOk)
    return exceptionMessage("EInvalidParameters",
                            "wrong parameters for " + request.operation);

  TMessage answer;
  answer.kind = TKind::Response;
  answer.library = request.library;
  answer.service = request.service;
  answer.operation = request.operation;
  // A refusal answers false only for Boolean-result operations; the others run normally.
  if (refuse && op->result == TType::Boolean) {
    answer.params.push_back({"Result", TValue::Bool(false)});
    return answer;
  }
  try {
    bool hasResult = false;
    TValue v = operate(request.operation, request, &hasResult);
    if (hasResult) answer.params.push_back({"Result", std::move(v)});
  } catch (const std::exception& e) {
    return exceptionMessage("EAnalyserFault", e.what());
  }
  return answer;
}

// Expects mutex_ held. A frame ends by time only while one is active, and only when a call notices
// it.
void TAnalyserSim::advance() {
  if (frameActive_ && Clock::now() - frameStart_ >= std::chrono::milliseconds(frameMs_))
    finishFrame();
}

void TAnalyserSim::clearDetection() {
  hit_ = false;
  bin_ = 0;
  audioFreq_ = 0;
  frequencyET_ = 0;
  amplitude_ = 0;
  ambient_ = 0;
}

void TAnalyserSim::finishFrame() {
  frameActive_ = false;
  retireFrame();
  ++framesFinished_;
  // The seed comes from the frame count alone, so the same sequence of frames gives the same
  // detections.
  const std::uint32_t seed = mix(static_cast<std::uint32_t>(framesFinished_) * 2654435761U);
  clearDetection();
  // Ambient runs from 900 to 1099.
  ambient_ = 900 + static_cast<std::int64_t>(seed % 200);
  // hitEvery 0 never hits; 1 hits in every frame; 3 hits in frames 3, 6, 9 and so on, by the count
  // of finished frames.
  if (hitEvery_ > 0 && framesFinished_ % hitEvery_ == 0) {
    hit_ = true;
    // seed % 3696 plus 200 keeps the bin within 200..3895, inside half the FFT size.
    bin_ = 200 + static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(kFFTSize / 2 - 400));
    // Example: bin 1000 × 1.3458 ≈ 1345.8, rounded to 1346 Hz, which is then added to the
    // reference frequency.
    audioFreq_ = static_cast<std::int32_t>(std::lround(bin_ * binWidth_));
    frequencyET_ = referenceFrequency_ + audioFreq_;
    // A hit's amplitude is 1.5 to 2.49 times ambient; otherwise it is 0.9 to 1.09 times ambient.
    amplitude_ = static_cast<double>(ambient_) * (1.5 + (seed % 100) / 100.0);
  } else {
    amplitude_ = static_cast<double>(ambient_) * (0.9 + (seed % 20) / 100.0);
  }
  writeFrameFiles();
}

void TAnalyserSim::writeFrameFiles() {
  const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyyMMdd_HHmmss");
  // Names look like ZOKI_<UTC stamp>_00003, the frame count padded to five digits.
  const QString base = QString::fromStdString(folder_) + "/ZOKI_" + stamp + "_" +
                       QString::number(framesFinished_).rightJustified(5, '0');
  const auto seed = static_cast<std::uint32_t>(framesFinished_);
  // Maps the bin across half the FFT onto 128 pixels: bin 2048 gives column 64.
  const int column = hit_ ? static_cast<int>(static_cast<double>(bin_) / (kFFTSize / 2) * 128) : -1;
  frame_.toneHz = audioFreq_;
  frame_.seed = seed;
  frame_.keep = hit_;
  // A failed save leaves the name empty, so getWAVFileName returns "" for that frame.
  frame_.wav = saveBytes(wavFile(audioFreq_, seed), base + ".wav") ? (base + ".wav").toStdString()
                                                                    : std::string();
  frame_.jpg = saveImage(waterfall(128, kLinesPerFrame, column, seed), base + ".jpg")
                   ? (base + ".jpg").toStdString()
                   : std::string();
  // The shared waterfall picture is written only while waterRun_ is on and a file name was given.
  if (waterRun_ && !waterfallFile_.empty()) {
    saveImage(waterfall(320, 200, column, seed), QString::fromStdString(waterfallFile_));
  }
}

bool TAnalyserSim::tagFrameWav(const std::string& zml) {
  if (frame_.wav.empty()) return true;  // no file of a frame to carry it
  // Set before the rewrite, so the frame's files are kept even when the tag fails. The same tone
  // and seed rebuild the same sound before the chunk is added.
  frame_.keep = true;
  return saveBytes(wavFile(frame_.toneHz, frame_.seed, zml), QString::fromStdString(frame_.wav));
}

// Files of frames that are neither hits nor tagged are queued in discard_ for setDelFiles; kept
// frames' files are never queued.
void TAnalyserSim::retireFrame() {
  if (!frame_.keep) {
    for (const std::string& f : {frame_.wav, frame_.jpg})
      if (!f.empty()) discard_.push_back(f);
  }
  // Clearing frame_ empties the file names that getWAVFileName and getJPGFileName return.
  frame_ = {};
}

bool TAnalyserSim::deleteFrameFiles() {
  // The current frame is retired too, so its untagged files go in this call.
  retireFrame();
  // A file that cannot be removed stays listed, so the next call tries it again.
  std::vector<std::string> left;
  for (const std::string& f : discard_) {
    QFile file(QString::fromStdString(f));
    // A file that is already gone counts as removed.
    if (!file.remove() && file.exists()) left.push_back(f);
  }
  discard_.swap(left);
  return discard_.empty();
}

// Allows only absolute .jpg or .jpeg paths whose existing folder resolves inside one of
// snapshotDirs_. The "/" check keeps "/x/sim2" from matching "/x/sim".
bool TAnalyserSim::snapshotAllowed(const std::string& path) const {
  const QFileInfo fi(QString::fromStdString(path));
  if (!fi.isAbsolute()) return false;
  const QString suffix = fi.suffix().toLower();
  if (suffix != "jpg" && suffix != "jpeg") return false;
  const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
  if (dir.isEmpty()) return false;
  for (const std::string& allowed : snapshotDirs_) {
    const QString a = QString::fromStdString(allowed);
    if (dir == a || dir.startsWith(a + "/")) return true;
  }
  return false;
}

void TAnalyserSim::writeSnapShot(const std::string& path) {
  if (!snapshotAllowed(path))
    throw std::runtime_error("snapshot path outside the simulator's snapshot folders: " + path);
  // The same mapping at 320 pixels: bin 2048 gives column 160.
  const int column = hit_ ? static_cast<int>(static_cast<double>(bin_) / (kFFTSize / 2) * 320) : -1;
  if (!saveImage(waterfall(320, 200, column, static_cast<std::uint32_t>(framesFinished_)),
                 QString::fromStdString(path)))
    throw std::runtime_error("cannot write the snapshot " + path);
  // The path is recorded only after a successful write.
  snapShot_ = path;
}

// Expects mutex_ held. Getters and setWavZML return a result; for every operation after them
// hasResult is cleared.
TValue TAnalyserSim::operate(const std::string& op, const TMessage& request, bool* hasResult) {
  *hasResult = true;
  auto arg = [&](std::size_t k) -> const TValue& { return request.params.at(k).value; };
  // A frame that is due ends before any read, so getHit and the others see its detection.
  advance();
  if (op == "setDelFiles") return TValue::Bool(deleteFrameFiles());
  if (op == "getRun") return TValue::Bool(running_ && !terminated_);
  if (op == "getScan") return TValue::Bool(frameActive_);
  if (op == "getWaterRun") return TValue::Bool(waterRun_);
  if (op == "getHit") return TValue::Bool(hit_);
  if (op == "getBin") return TValue::Int(bin_);
  if (op == "getFrequencyET") return TValue::Int64(frequencyET_);
  if (op == "getAudioFreq") return TValue::Int(audioFreq_);
  if (op == "getVerticalRange") return TValue::Dbl(kVerticalRange);
  if (op == "getAmplitude") return TValue::Dbl(amplitude_);
  if (op == "getAmbiant") return TValue::Int64(ambient_);
  if (op == "getBinWidth") return TValue::Dbl(binWidth_);
  if (op == "getThreshold") return TValue::Int(kThreshold);
  // Both spellings answer the same value.
  if (op == "getIntegeration" || op == "getIntegration") return TValue::Int(kIntegration);
  if (op == "getLinesPerFrame") return TValue::Int(kLinesPerFrame);
  if (op == "getWAVFileName") return TValue::Str(frame_.wav);
  if (op == "getJPGFileName") return TValue::Str(frame_.jpg);
  if (op == "getFFTSize") return TValue::Int(kFFTSize);
  if (op == "getSegmentSize") return TValue::Int(kSegmentSize);
  if (op == "getSnapShot") return TValue::Str(snapShot_);
  if (op == "getSum") {
    // Unsigned addition wraps instead of overflowing: 2147483647 + 1 gives -2147483648.
    return TValue::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(arg(0).i) +
                                                 static_cast<std::uint32_t>(arg(1).i)));
  }
  if (op == "setWavZML") {
    zml_ = arg(0).s;
    ++zmlCount_;
    // The document goes into the WAV of the frame the station just read the names of; a WAV
    // that cannot be written is a refusal, which the station repeats.
    return TValue::Bool(tagFrameWav(zml_));
  }
  *hasResult = false;
  if (op == "setRun") {
    running_ = arg(0).b;
    // setRun(true) also clears an earlier setTerminate, so getRun is true again.
    if (running_) terminated_ = false;
  } else if (op == "setScan") {
    if (arg(0).b) {
      frameActive_ = true;
      // Starting a scan restarts the frame clock that advance measures from.
      frameStart_ = Clock::now();
    } else {
      frameActive_ = false;
    }
  } else if (op == "setTerminate") {
    if (arg(0).b) terminated_ = true;
  } else if (op == "setWaterRun") {
    waterRun_ = arg(0).b;
  } else if (op == "setReferenceFrequency") {
    referenceFrequency_ = arg(0).l;
  } else if (op == "setSnapShot") {
    writeSnapShot(arg(0).s);
  } else if (op == "setReset") {
    // Only true resets: the frame stops without finishing, so no files are written and the frame
    // count stays the same.
    if (arg(0).b) {
      ++resets_;
      frameActive_ = false;
      clearDetection();
    }
  }
  return {};
}

// For tests: ends the active frame at once, whatever frameMs says; returns false when no frame is
// active.
bool TAnalyserSim::FinishFrame() {
  std::lock_guard lock(mutex_);
  if (!frameActive_) return false;
  finishFrame();
  return true;
}

// Unlike setRun(false), this also clears termination.
void TAnalyserSim::SetRunning(bool running) {
  std::lock_guard lock(mutex_);
  running_ = running;
  terminated_ = false;
}

// Takes effect at the next finished frame.
void TAnalyserSim::SetHitEvery(int n) {
  std::lock_guard lock(mutex_);
  hitEvery_ = n;
}

void TAnalyserSim::SetFrameMs(int ms) {
  std::lock_guard lock(mutex_);
  frameMs_ = ms;
}

// Changes audioFreq_ from the next hit on, and what getBinWidth reports.
void TAnalyserSim::SetBinWidth(double hz) {
  std::lock_guard lock(mutex_);
  binWidth_ = hz;
}

bool TAnalyserSim::Running() const {
  std::lock_guard lock(mutex_);
  return running_ && !terminated_;
}

bool TAnalyserSim::WaterRunning() const {
  std::lock_guard lock(mutex_);
  return waterRun_;
}

// Also lets a due frame end, like any service call.
bool TAnalyserSim::Detecting() {
  std::lock_guard lock(mutex_);
  advance();
  return frameActive_;
}

std::int64_t TAnalyserSim::ReferenceFrequency() const {
  std::lock_guard lock(mutex_);
  return referenceFrequency_;
}

std::string TAnalyserSim::LastZML() const {
  std::lock_guard lock(mutex_);
  return zml_;
}

int TAnalyserSim::ZMLCount() const {
  std::lock_guard lock(mutex_);
  return zmlCount_;
}

std::string TAnalyserSim::SnapShotPath() const {
  std::lock_guard lock(mutex_);
  return snapShot_;
}

int TAnalyserSim::Resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}

int TAnalyserSim::FramesFinished() const {
  std::lock_guard lock(mutex_);
  return framesFinished_;
}

std::vector<std::string> TAnalyserSim::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void TAnalyserSim::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

}  // namespace zoki::sim
