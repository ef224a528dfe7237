// The analyser simulator as the peer the tests and the local station rely on: frames, hits and
// the files it writes, snapshots only where allowed, its fault script, and the program itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "analyser/NewLibrary_Intf.h"
#include "tests/analyser/RiffReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SimHost.h"
#include "tests/support/SimProcess.h"

using namespace zoki;
using namespace zoki::test;
using sim::TFault;

namespace {

// Fixture shared by the simulator tests: `host` runs the simulator, and `connect` must be called
// before `proxy()`, because `proxy()` dereferences `channel`, which stays null until then.
class SimulatorTest : public ::testing::Test {
 protected:
  // Replaces any earlier channel, so one test can point the fixture at a different server, such as
  // a `SimProcess` instead of `host`.
  void connect(const std::string& url) {
    TAnalyserSettings s;
    s.URL = QString::fromStdString(url);
    channel = std::make_unique<THTTPChannel>(s);
  }
  // Each call builds a new service proxy, but all proxies share the fixture's one `message` and
  // the current channel.
  std::unique_ptr<INewService> proxy() { return CoNewService::Create(message, *channel); }

  SimHost host;
  TBinMessage message;
  std::unique_ptr<THTTPChannel> channel;
};

// Gives an empty array when the file cannot be opened, so a missing file compares unequal to any
// real content.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A plain TCP client of the simulator, for what the HTTP client would never send.
class RawClient {
 public:
  // A failed socket or connect is only recorded and never thrown; callers check `connected()`
  // before sending.
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { close(); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool connected() const { return connected_; }
  // Can be called more than once: `fd_` is set to -1 so the destructor does not close the
  // descriptor a second time.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void send(const std::string& bytes) const {
    // MSG_NOSIGNAL stops a peer that has already hung up from raising SIGPIPE in the test process.
    // The byte count is ignored, so a short send is not retried.
    [[maybe_unused]] ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Everything the server sends until it closes the connection (or 5 s pass).
  std::string readToClose() const {
    // Polls in 100 ms slices until `recv` reports a close (0) or an error (negative), or until the
    // 5 s deadline. This relies on the server closing the connection after it answers.
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Returns the whole answer when no CRLF is present, so an empty or cut-off answer never matches a
// status.
std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// `Connection: close` makes the server end the connection after answering, which `readToClose`
// waits for. Each header in `extra` must end with its own CRLF.
std::string post(const std::string& path, const std::string& body, const std::string& extra = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extra +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Only the names are set here; kind and parameters keep whatever a default `TMessage` holds, and
// callers change them where a case needs it.
wire::TMessage requestFor(const std::string& op) {
  wire::TMessage m;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = op;
  return m;
}

}  // namespace

TEST_F(SimulatorTest, MalformedAndUnknownRequestsGetTheirStatusAndExceptionClass) {
  host.start();
  struct Case {
    const char* name;
    std::string bytes;
    const char* status;
    const char* exceptionClass;  // nullptr: a plain-text answer
  };
  // The same request turned into a response, which the server must refuse as a request.
  wire::TMessage response = requestFor("getRun");
  response.kind = wire::TKind::Response;
  wire::TMessage otherService = requestFor("getRun");
  otherService.service = "OldService";
  wire::TMessage badParams = requestFor("setScan");
  // Malformed HTTP gets a plain-text answer. A well-formed POST to /bin whose content or operation
  // is bad gets a 500 whose body is an encoded exception message. The two header cases send 17 KiB
  // of header: the first never ends it, and the second ends it in the same send.
  const std::vector<Case> cases = {
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr},
      {"not a POST", "GET /bin HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed", nullptr},
      {"no length", "POST /bin HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 411 Length Required",
       nullptr},
      {"chunked body", "POST /bin HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "HTTP/1.1 501 Not Implemented", nullptr},
      {"body over the limit",
       "POST /bin HTTP/1.1\r\nContent-Length: " + std::to_string(wire::kMaxMessage + 1) + "\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large", nullptr},
      {"header over the limit", "POST /bin HTTP/1.1\r\nX: " + std::string(17 * 1024, 'a'),
       "HTTP/1.1 431 Request Header Fields Too Large", nullptr},
      // Over it as much when it comes whole, its end in the same read.
      {"whole header over the limit",
       "POST /bin HTTP/1.1\r\nX: " + std::string(17 * 1024, 'a') + "\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large", nullptr},
      {"another path", post("/other", wire::Encode(requestFor("getRun"))), "HTTP/1.1 404 Not Found",
       nullptr},
      {"not a message", post("/bin", "hello"), "HTTP/1.1 500 Internal Server Error", "EBadMessage"},
      {"a response, not a request", post("/bin", wire::Encode(response)),
       "HTTP/1.1 500 Internal Server Error", "EBadRequest"},
      {"another service", post("/bin", wire::Encode(otherService)),
       "HTTP/1.1 500 Internal Server Error", "EUnknownService"},
      {"unknown operation", post("/bin", wire::Encode(requestFor("getIntegrationX"))),
       "HTTP/1.1 500 Internal Server Error", "EUnknownOperation"},
      {"parameter missing", post("/bin", wire::Encode(badParams)),
       "HTTP/1.1 500 Internal Server Error", "EInvalidParameters"},
      {"the operation fails", post("/bin", [] {
         // The simulator cannot write a snapshot at this path, so the operation itself fails and
         // returns a 500.
         wire::TMessage m = requestFor("setSnapShot");
         m.params = {{"value", wire::TValue::Str("/nowhere/specana.jpg")}};
         return wire::Encode(m);
       }()),
       "HTTP/1.1 500 Internal Server Error", "EAnalyserFault"},
  };
  // Each case uses a new connection, because every answer ends with the server closing the socket.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(host.server().Port());
    ASSERT_TRUE(client.connected());
    client.send(c.bytes);
    const std::string answer = client.readToClose();
    EXPECT_EQ(statusLine(answer), c.status);
    // A body must follow the blank line, even for plain-text errors.
    const std::size_t bodyAt = answer.find("\r\n\r\n");
    ASSERT_NE(bodyAt, std::string::npos);
    if (c.exceptionClass) {
      EXPECT_NE(answer.find("Content-Type: application/octet-stream"), std::string::npos);
      // The exception class is read from the decoded body, not from the HTTP text.
      EXPECT_EQ(wire::Decode(answer.substr(bodyAt + 4)).exceptionClass, c.exceptionClass);
    } else {
      EXPECT_NE(answer.find("Content-Type: text/plain"), std::string::npos);
    }
  }
}

// With a cap of 3, three idle raw clients fill every place, so the HTTP channel is the fourth
// connection.
TEST_F(SimulatorTest, ConnectionsPastTheCapAreTurnedAwayUntilOneEnds) {
  host.start(0, [](sim::TSimOptions& o) { o.maxConnections = 3; });
  connect(host.url());
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int k = 0; k < 3; ++k) {
    idle.push_back(std::make_unique<RawClient>(host.server().Port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  // A client's `connect` returns before the server has registered it, so the test waits up to 5 s
  // for the count before it relies on the cap.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (host.server().Connections() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(host.server().Connections(), 3);

  std::string answer;
  // The refusal is a 503 with a plain-text reason, not an encoded exception.
  EXPECT_EQ(channel->Post(wire::Encode(requestFor("getRun")), answer), 503);
  EXPECT_EQ(answer, "too many connections");

  // One idle client leaves: its place is free again once its thread has seen it go.
  idle.front()->close();
  long status = 0;
  // The place frees only after the server thread notices the close, so the test retries up to 100
  // times, 20 ms apart (about 2 s), until a 200 arrives.
  for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
    status = channel->Post(wire::Encode(requestFor("getRun")), answer);
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 200);
}

// With `frameMs` at 0 every frame ends on the first look, and with `hitEvery` at 2 frames 2 and 4
// are hits while 1 and 3 are not.
TEST_F(SimulatorTest, AFrameRunsForItsTimeAndEveryNthHolds_aHit) {
  host.start(0, [](sim::TSimOptions& o) {
    o.frameMs = 0;
    o.hitEvery = 2;
  });
  connect(host.url());
  auto p = proxy();
  p->setReferenceFrequency(1420000000);
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    p->setScan(true);
    EXPECT_FALSE(p->getScan());  // a frame of 0 ms is over at the first look
    const bool hit = frame % 2 == 0;
    EXPECT_EQ(p->getHit(), hit);
    if (hit) {
      const std::int32_t bin = p->getBin();
      EXPECT_GT(bin, 0);
      EXPECT_LT(bin, 4096);
      // The audio frequency is the bin times the bin width, within 1 Hz. For example, bin 100 at a
      // width of 1.3 gives about 130.
      EXPECT_NEAR(p->getAudioFreq(), bin * p->getBinWidth(), 1.0);
      // The detected frequency is the reference frequency plus the audio offset. With no hit, both
      // the bin and this frequency read 0.
      EXPECT_EQ(p->getFrequencyET(), 1420000000 + p->getAudioFreq());
      EXPECT_GT(p->getAmplitude(), static_cast<double>(p->getAmbiant()));
    } else {
      EXPECT_EQ(p->getBin(), 0);
      EXPECT_EQ(p->getFrequencyET(), 0);
    }
  }
  // Counts all four frames, hit or not.
  EXPECT_EQ(host.sim().FramesFinished(), 4);
}

TEST_F(SimulatorTest, FrameFilesAreRealWavAndJpegFilesThatDelFilesRemoves) {
  // `hitEvery` 0 is used here as a run without hits, so the frame's files are the ones
  // `setDelFiles` may delete.
  host.start(0, [](sim::TSimOptions& o) { o.hitEvery = 0; });
  connect(host.url());
  auto p = proxy();
  EXPECT_EQ(p->getWAVFileName(), "");
  p->setScan(true);
  // The frame is still running until `FinishFrame` ends it from the test side.
  EXPECT_TRUE(p->getScan());
  ASSERT_TRUE(host.sim().FinishFrame());
  const QString wav = p->getWAVFileName();
  const QString jpg = p->getJPGFileName();
  EXPECT_TRUE(wav.startsWith(host.folder() + "/"));
  const QByteArray w = readFile(wav);
  // A canonical WAV header is 44 bytes long, so a larger file holds sample data.
  ASSERT_GT(w.size(), 44);
  EXPECT_EQ(w.left(4), "RIFF");
  EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
  // The RIFF size field must equal the file length minus the 8 bytes of the tag and the field
  // itself.
  EXPECT_EQ(qFromLittleEndian<quint32>(w.constData() + 4), static_cast<quint32>(w.size() - 8));
  QImage img;
  ASSERT_TRUE(img.load(jpg, "JPG"));
  EXPECT_EQ(img.width(), 128);
  EXPECT_TRUE(p->setDelFiles());
  EXPECT_FALSE(QFile::exists(wav));
  EXPECT_FALSE(QFile::exists(jpg));
  EXPECT_EQ(p->getWAVFileName(), "");
}

// An analyser that records hits: DelFiles removes the files of frames nobody asked for, and
// keeps those of a hit and of every frame the station handed a document for, which then carries
// the document in its WAV as the file manager tags one.
TEST_F(SimulatorTest, DelFilesKeepsTheFilesOfHitsAndOfFramesThatGotADocument) {
  // With `hitEvery` 3 the third frame is the hit. Frames 1 and 5 have neither a hit nor a
  // document, so only their files are deleted.
  host.start(0, [](sim::TSimOptions& o) { o.hitEvery = 3; });
  connect(host.url());
  auto p = proxy();
  // A file of an earlier run is not this run's to delete.
  QDir().mkpath(host.folder());
  // The name follows the simulator's file pattern but belongs to no frame of this run, so DelFiles
  // must leave it alone.
  const QString earlier = host.folder() + "/ZOKI_20200101_000000_00003.wav";
  {
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
  }
  struct Frame {
    const char* name;
    std::vector<std::string> documents;  // handed over, in order, after the frame ended
    bool kept;
  };
  // The odd-length document forces a zero pad byte, which `ReadRiff` checks. Two documents for one
  // frame must leave a single `ZML ` chunk that holds the later one.
  const std::vector<Frame> frames = {
      {"a plain frame", {}, false},
      {"a frame handed a document of odd length", {"<ZOKI_Station/>"}, true},
      {"a hit without a document", {}, true},
      {"a frame handed two documents", {"<first/>", "<second-one/>"}, true},
      {"the last frame, plain", {}, false},
  };
  std::vector<std::pair<QString, QString>> files;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    p->setScan(true);
    ASSERT_TRUE(host.sim().FinishFrame());
    files.emplace_back(p->getWAVFileName(), p->getJPGFileName());
    // The untagged file is read first so that its `data` chunk can be compared after tagging.
    const TRiffRead sound = ReadRiff(files.back().first);
    ASSERT_EQ(sound.error, "");
    // The documents are handed over only after the frame has ended, as in `Frame::documents`.
    for (const std::string& doc : frame.documents) EXPECT_TRUE(p->setWavZML(QByteArray::fromStdString(doc)));
    const TRiffRead tagged = ReadRiff(files.back().first);
    ASSERT_EQ(tagged.error, "");
    EXPECT_EQ(tagged.form, "WAVE");
    EXPECT_EQ(tagged.chunk("data"), sound.chunk("data"));  // the sound is left as it was
    if (frame.documents.empty()) {
      EXPECT_EQ(tagged.ids(), (std::vector<std::string>{"fmt ", "data"}));
    } else {
      EXPECT_EQ(tagged.ids(), (std::vector<std::string>{"fmt ", "data", "ZML "}));
      EXPECT_EQ(tagged.chunk("ZML ").toStdString(), frame.documents.back());
    }
  }
  EXPECT_TRUE(p->setDelFiles());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE(frames[k].name);
    EXPECT_EQ(QFile::exists(files[k].first), frames[k].kept);
    EXPECT_EQ(QFile::exists(files[k].second), frames[k].kept);
  }
  EXPECT_TRUE(QFile::exists(earlier));
  // The frame's files are gone: a document handed over now has no WAV to go into.
  EXPECT_EQ(p->getWAVFileName(), "");
  // Once the files are gone, a document is still accepted, and no earlier WAV is touched by it.
  EXPECT_TRUE(p->setWavZML("<late/>"));
  // The fourth frame's kept file still holds its last document, not `<late/>`.
  EXPECT_EQ(ReadRiff(files[3].first).chunk("ZML "), "<second-one/>");
}

TEST_F(SimulatorTest, AWavThatCannotBeTaggedIsARefusalAndKeepsItsFile) {
  // `hitEvery` 1 makes the frame a hit, so its files are kept throughout.
  host.start(0, [](sim::TSimOptions& o) { o.hitEvery = 1; });
  connect(host.url());
  auto p = proxy();
  p->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  const QString wav = p->getWAVFileName();
  const QByteArray before = readFile(wav);
  const std::string document(8000, 'x');
  {
    // The cap leaves 1000 bytes of room for an 8000-byte document, so writing the tag fails
    // partway. The limit is lifted when this scope ends.
    FileSizeLimit limit(before.size() + 1000);  // the disk fills up while the tag is written
    EXPECT_FALSE(p->setWavZML(QByteArray::fromStdString(document)));
  }
  // The failed tag must leave the WAV byte for byte as it was, not half-written.
  EXPECT_EQ(readFile(wav), before);
  EXPECT_TRUE(p->setWavZML(QByteArray::fromStdString(document)));  // the station's next attempt
  EXPECT_EQ(ReadRiff(wav).chunk("ZML ").toStdString(), document);
}

TEST_F(SimulatorTest, TheWaterfallPictureIsKeptOnlyWhileTheWaterfallRuns) {
  // The waterfall file lives in the snapshot folder and is named through the options before the
  // simulator starts.
  const QString waterfall = host.snapshotDir() + "/waterfall.jpg";
  host.start(0, [&](sim::TSimOptions& o) { o.waterfallFile = waterfall.toStdString(); });
  connect(host.url());
  auto p = proxy();
  p->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  // A frame finished while the waterfall is off writes no picture.
  EXPECT_FALSE(QFile::exists(waterfall));
  p->setWaterRun(true);
  p->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  QImage img;
  ASSERT_TRUE(img.load(waterfall, "JPG"));
  // The waterfall picture is 320 by 200, unlike the 128-pixel-wide frame JPEG.
  EXPECT_EQ(img.size(), QSize(320, 200));
}

TEST_F(SimulatorTest, ResetStopsTheFrameAndClearsTheHit) {
  host.start();
  connect(host.url());
  auto p = proxy();
  p->setScan(true);
  host.sim().FinishFrame();
  // The check of the first frame's hit stops the test early if the default options give no hit.
  ASSERT_TRUE(p->getHit());
  // A second frame is started so the reset interrupts a running frame, not an idle one.
  p->setScan(true);
  p->setReset(true);
  EXPECT_FALSE(p->getScan());
  EXPECT_FALSE(p->getHit());
  EXPECT_EQ(p->getBin(), 0);
  // The simulator counts resets, so exactly one `setReset` reached it.
  EXPECT_EQ(host.sim().Resets(), 1);
}

TEST_F(SimulatorTest, RunTerminateAndWaterfallFlags) {
  host.start();
  connect(host.url());
  auto p = proxy();
  // The analyser reports running from the start; terminate clears the flag and `setRun` sets it
  // again.
  EXPECT_TRUE(p->getRun());
  p->setTerminate(true);
  EXPECT_FALSE(p->getRun());
  p->setRun(true);
  EXPECT_TRUE(p->getRun());
  EXPECT_FALSE(p->getWaterRun());
  p->setWaterRun(true);
  EXPECT_TRUE(p->getWaterRun());
}

TEST_F(SimulatorTest, SnapShotIsWrittenOnlyIntoItsFolders) {
  host.start();
  connect(host.url());
  // The only accepted path here is inside the host's snapshot folder and ends in .jpg.
  const QString good = host.snapshotDir() + "/specana.jpg";
  proxy()->setSnapShot(good);
  QImage img;
  EXPECT_TRUE(img.load(good, "JPG"));
  EXPECT_EQ(proxy()->getSnapShot(), good);

  QTemporaryDir outside;
  // Each path is refused with an exception and must leave no file behind, whether it is outside
  // the folders, climbs out, has the wrong extension, is relative or names a missing folder.
  const QStringList refused = {
      outside.path() + "/specana.jpg",                 // not one of its folders
      host.snapshotDir() + "/../outside.jpg",           // climbs out
      host.snapshotDir() + "/specana.txt",              // not a picture
      "specana.jpg",                                    // relative
      host.snapshotDir() + "/missing/specana.jpg",      // no such folder
  };
  for (const QString& path : refused) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_THROW(proxy()->setSnapShot(path), EServerException);
    EXPECT_FALSE(QFile::exists(path));
  }
  // Refused requests do not change the last snapshot name.
  EXPECT_EQ(proxy()->getSnapShot(), good);
}

TEST_F(SimulatorTest, ScriptedRefusalCountsDown) {
  // `refuse:2` makes the first two calls answer false and lets later ones through.
  host.start(0, [](sim::TSimOptions& o) { o.rules = sim::ParseScript("setWavZML=refuse:2"); });
  connect(host.url());
  EXPECT_FALSE(proxy()->setWavZML("a"));
  EXPECT_FALSE(proxy()->setWavZML("b"));
  EXPECT_TRUE(proxy()->setWavZML("c"));
  // Only the accepted third document is stored, so the count is 1, not 3.
  EXPECT_EQ(host.sim().LastZML(), "c");
  EXPECT_EQ(host.sim().ZMLCount(), 1);
}

TEST_F(SimulatorTest, AScriptedFailureComesAsLateAsItsRuleSays) {
  // A slow analyser that then fails: the failure comes after the rule's time, once.
  host.start(0, [](sim::TSimOptions& o) { o.rules = sim::ParseScript("getRun=http500:1@300,getScan=exception:1@300"); });
  connect(host.url());
  for (const char* operation : {"getRun", "getScan"}) {
    SCOPED_TRACE(operation);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_ANY_THROW(operation == std::string("getRun") ? proxy()->getRun() : proxy()->getScan());
    // The failure must not arrive before the rule's delay has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(300));
  }
  // The rule's single use is spent, so the same operation now succeeds.
  EXPECT_NO_THROW(proxy()->getRun());
}

TEST(SimulatorScript, ParsesRulesAndRejectsNonsense) {
  // The rules keep their script order. A rule without a count gets -1, and the `*` operation is
  // stored as written.
  const auto rules = sim::ParseScript("setWavZML=refuse:3,*=delay@250,getHit=exception");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].operation, "setWavZML");
  EXPECT_EQ(rules[0].fault, TFault::Refuse);
  EXPECT_EQ(rules[0].count, 3);
  EXPECT_EQ(rules[1].operation, "*");
  EXPECT_EQ(rules[1].fault, TFault::Delay);
  EXPECT_EQ(rules[1].delayMs, 250);
  EXPECT_EQ(rules[1].count, -1);
  EXPECT_EQ(rules[2].fault, TFault::Exception);
  // Rejected scripts are: no `=`, an empty operation, an unknown fault, and a count that is not a
  // number.
  for (const char* bad : {"getHit", "=refuse", "getHit=explode", "getHit=refuse:x"}) {
    SCOPED_TRACE(bad);
    EXPECT_ANY_THROW(sim::ParseScript(bad));
  }
}

TEST_F(SimulatorTest, TheProgramServesOnTheGivenPortUntilTerminated) {
  SimProcess proc;
  // The program runs with options like those of `TSimOptions`: each frame ends at once, every
  // frame is a hit, and `getBin` fails once.
  proc.start({"--frame-ms", "0", "--hit-every", "1", "--script", "getBin=exception:1"});
  connect(proc.url());
  auto p = proxy();
  // With a frame time of 0, the hit is already there when it is first asked for.
  p->setScan(true);
  EXPECT_TRUE(p->getHit());
  EXPECT_THROW(p->getBin(), EServerException);
  // The scripted failure is spent, so the second `getBin` answers.
  EXPECT_GT(p->getBin(), 0);
  EXPECT_TRUE(QFile::exists(p->getJPGFileName()));
  EXPECT_TRUE(proc.stop());
  // After the program has stopped, nothing listens on the port, so the client sees a transport
  // error, not a server exception.
  EXPECT_THROW(p->getRun(), ETransportError);
}

TEST(SimulatorProgram, RejectsUnknownOptions) {
  QProcess proc;
  // The test waits up to 10 s for the program; exit code 2 marks a rejected command line.
  proc.start(ZOKI_ANALYSER_SIM, {"--frobnicate"});
  ASSERT_TRUE(proc.waitForFinished(10000));
  EXPECT_EQ(proc.exitCode(), 2);
}
