// The proxy and the HTTP channel against the simulator over real HTTP on loopback: every
// operation's name and types on the wire, keep-alive, and each failure class a dead, slow,
// lying or hostile analyser produces.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <functional>

#include "analyser/NewLibrary_Intf.h"
#include "tests/support/SimHost.h"

using namespace zoki;
using namespace zoki::test;
using sim::TFault;
using sim::TRule;

namespace {

// Each test starts the simulator host and opens a channel to it. proxy() builds a fresh proxy on
// the same message and channel, so proxies made call by call still share one connection.
class ProxyTest : public ::testing::Test {
 protected:
  // Reassigning the unique_ptr drops the old channel before the new one is used.
  void connectTo(const std::string& url, int sendMs = kDefaultSendTimeoutMs,
                 int receiveMs = kDefaultReceiveTimeoutMs) {
    TAnalyserSettings s;
    s.URL = QString::fromStdString(url);
    s.SendTimeoutMs = sendMs;
    s.ReceiveTimeoutMs = receiveMs;
    channel = std::make_unique<THTTPChannel>(s);
  }
  void SetUp() override {
    host.start();
    connectTo(host.url());
  }
  std::unique_ptr<INewService> proxy() { return CoNewService::Create(message, *channel); }

  SimHost host;
  TBinMessage message;
  std::unique_ptr<THTTPChannel> channel;
};

}  // namespace

// The simulator logs each operation's name in the order it arrives. The expected list holds the 30
// calls in the order they are made. getIntegeration and getIntegration are two separate
// operations.
TEST_F(ProxyTest, EveryOperationGoesOutUnderItsOwnName) {
  auto p = proxy();
  p->setDelFiles();
  p->getRun();
  p->setRun(true);
  p->getScan();
  p->setScan(false);
  p->setTerminate(false);
  p->getWaterRun();
  p->setWaterRun(true);
  p->getHit();
  p->getBin();
  p->setReferenceFrequency(1420405751);
  p->getFrequencyET();
  p->getAudioFreq();
  p->getVerticalRange();
  p->getAmplitude();
  p->getAmbiant();
  p->getBinWidth();
  p->getThreshold();
  p->getIntegeration();
  p->getLinesPerFrame();
  p->getWAVFileName();
  p->getJPGFileName();
  EXPECT_EQ(p->getSum(2, 40), 42);
  p->getIntegration();
  p->getFFTSize();
  p->getSegmentSize();
  p->setWavZML("doc");
  p->setSnapShot(host.snapshotDir() + "/specana.jpg");
  p->getSnapShot();
  p->setReset(true);
  const std::vector<std::string> expected = {
      "setDelFiles", "getRun", "setRun", "getScan", "setScan", "setTerminate", "getWaterRun",
      "setWaterRun", "getHit", "getBin", "setReferenceFrequency", "getFrequencyET",
      "getAudioFreq", "getVerticalRange", "getAmplitude", "getAmbiant", "getBinWidth",
      "getThreshold", "getIntegeration", "getLinesPerFrame", "getWAVFileName", "getJPGFileName",
      "getSum", "getIntegration", "getFFTSize", "getSegmentSize", "setWavZML", "setSnapShot",
      "getSnapShot", "setReset"};
  EXPECT_EQ(host.sim().Calls(), expected);
  EXPECT_EQ(host.sim().ReferenceFrequency(), 1420405751);
  // The check covers both the request's User-Agent header and the proxy's default namespace.
  EXPECT_EQ(host.server().LastUserAgent(), "RemObjects SDK");
  EXPECT_EQ(DefaultNamespaces(), "NewLibrary");
}

TEST_F(ProxyTest, AnswersArriveWithTheirTypes) {
  auto p = proxy();
  EXPECT_EQ(p->getFFTSize(), 8192);
  EXPECT_DOUBLE_EQ(p->getBinWidth(), 11025.0 / 8192.0);
  EXPECT_DOUBLE_EQ(p->getVerticalRange(), 60.0);
  EXPECT_TRUE(p->getRun());
  // 2400000000 is above the 32-bit signed maximum of 2147483647, so this checks that the frequency
  // travels as a 64-bit value.
  p->setReferenceFrequency(2400000000LL);
  p->setScan(true);
  EXPECT_TRUE(p->getScan());
  // Finishing the frame ends the scan, so getScan turns false and a hit is reported.
  ASSERT_TRUE(host.sim().FinishFrame());
  EXPECT_FALSE(p->getScan());
  EXPECT_TRUE(p->getHit());
  const std::int32_t bin = p->getBin();
  EXPECT_GT(bin, 0);
  // The ET frequency must equal the reference plus the audio frequency: 2400000000 plus whatever
  // getAudioFreq answers.
  EXPECT_EQ(p->getFrequencyET(), 2400000000LL + p->getAudioFreq());
  EXPECT_TRUE(p->getWAVFileName().endsWith(".wav"));
  EXPECT_TRUE(p->getJPGFileName().startsWith(host.folder()));
}

TEST_F(ProxyTest, StationDocumentTravelsAsItsAnsiBytesSmallAndCompressed) {
  // The bytes above 0x7F must reach the simulator exactly as sent, not re-encoded.
  QByteArray small("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a b=\"Caf\xE9 \x80\x81\"/>\r\n");
  QByteArray large;
  // 2000 rows make the large document, while the empty one checks the zero-length case.
  for (int k = 0; k < 2000; ++k) large += "<Row n=\"" + QByteArray::number(k) + "\" t=\"\xE9\"/>\r\n";
  for (const QByteArray& doc : {small, large, QByteArray()}) {
    EXPECT_TRUE(proxy()->setWavZML(doc));
    EXPECT_EQ(host.sim().LastZML(), doc.toStdString());
  }
}

TEST_F(ProxyTest, CompressedAnswersAreAccepted) {
  // A threshold of 0 makes the simulator compress every answer. The host restarts, so the channel
  // is rebuilt for its URL.
  host.start(0, [](sim::TSimOptions& o) { o.compressThreshold = 0; });
  connectTo(host.url());
  EXPECT_EQ(proxy()->getFFTSize(), 8192);
  EXPECT_TRUE(proxy()->getRun());
}

TEST_F(ProxyTest, OneConnectionServesManyCalls) {
  // Fourteen separate proxies over one channel must open only one server connection.
  for (int k = 0; k < 14; ++k) proxy()->getRun();
  EXPECT_EQ(host.server().Connections(), 1);
}

TEST_F(ProxyTest, NothingListeningRaisesAndTheNextCallWorksOnceItIsUp) {
  // Nothing listens on the free port, so both a getter and a setter raise a transport error. The
  // same channel then works once the host starts on that port.
  const std::uint16_t port = FreePort();
  connectTo(URLForPort(port));
  EXPECT_THROW(proxy()->getRun(), ETransportError);
  EXPECT_THROW(proxy()->setWavZML("x"), ETransportError);
  host.start(port);
  EXPECT_TRUE(proxy()->getRun());
}

TEST_F(ProxyTest, ServerExceptionCarriesItsClassAndMessage) {
  host.sim().AddRule({"getBin", TFault::Exception, 1, 0});
  try {
    proxy()->getBin();
    FAIL() << "no exception";
  } catch (const EServerException& e) {
    EXPECT_EQ(e.ClassName, "EAnalyserSimFault");
    EXPECT_EQ(e.Message, "scripted failure of getBin");
  }
}

TEST_F(ProxyTest, AnalyserRefusesWhatItCannotServe) {
  // A request for an operation the service does not have, sent through the raw channel.
  wire::TMessage m;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = "getIntegrationX";
  std::string answer;
  // The raw channel returns the HTTP status. A 500 answer still carries a message whose exception
  // class names the refusal.
  EXPECT_EQ(channel->Post(wire::Encode(m), answer), 500);
  EXPECT_EQ(wire::Decode(answer).exceptionClass, "EUnknownOperation");
  m.operation = "setScan";
  m.params = {{"value", wire::TValue::Int(1)}};
  EXPECT_EQ(channel->Post(wire::Encode(m), answer), 500);
  EXPECT_EQ(wire::Decode(answer).exceptionClass, "EInvalidParameters");
  EXPECT_EQ(channel->Post("not a message", answer), 500);
  EXPECT_EQ(wire::Decode(answer).exceptionClass, "EBadMessage");
}

TEST_F(ProxyTest, WrongPathIsAnHTTPFailure) {
  // An extra "x" on the URL's path gives a 404, which surfaces as EHTTPError with its status.
  connectTo(host.url() + "x");
  try {
    proxy()->getRun();
    FAIL() << "no exception";
  } catch (const EHTTPError& e) {
    EXPECT_EQ(e.Status, 404);
  }
}

namespace {

// Each case pairs a scripted fault with the class name used in messages and a test for that class.
struct HostileCase {
  TFault fault;
  const char* expected;  // the failure class
  std::function<bool(const std::exception&)> is;
};

template <class E>
std::function<bool(const std::exception&)> isA() {
  // dynamic_cast also accepts classes derived from E.
  return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

}  // namespace

TEST_F(ProxyTest, HostileAnswersRaiseTheirFailureClassAndTheNextCallWorks) {
  const std::vector<HostileCase> cases = {
      {TFault::Exception, "EServerException", isA<EServerException>()},
      {TFault::Http500, "EHTTPError", isA<EHTTPError>()},
      {TFault::Garbage, "EMessageError", isA<EMessageError>()},
      {TFault::Truncated, "EMessageError", isA<EMessageError>()},
      {TFault::Oversized, "EMessageError", isA<EMessageError>()},
      {TFault::Bomb, "EMessageError", isA<EMessageError>()},
      {TFault::Trailing, "EMessageError", isA<EMessageError>()},
      {TFault::WrongOperation, "EMessageError", isA<EMessageError>()},
      {TFault::WrongResult, "EMessageError", isA<EMessageError>()},
      {TFault::WrongType, "EMessageError", isA<EMessageError>()},
      {TFault::WrongKind, "EMessageError", isA<EMessageError>()},
      {TFault::CloseMidReply, "ETransportError", isA<ETransportError>()},
      {TFault::Huge, "EMessageError", isA<EMessageError>()},
  };
  // There are 13 faults, each on a getter and a setter: 26 failed calls, each followed by a getRun
  // that must succeed on the same channel.
  for (const HostileCase& c : cases) {
    for (const char* op : {"getBin", "setScan"}) {
      SCOPED_TRACE(std::string(sim::FaultName(c.fault)) + " on " + op);
      host.sim().AddRule({op, c.fault, 1, 0});
      try {
        if (std::string(op) == "getBin") proxy()->getBin();
        else proxy()->setScan(true);
        ADD_FAILURE() << "no exception";
      } catch (const std::exception& e) {
        EXPECT_TRUE(c.is(e)) << "expected " << c.expected << ", got: " << e.what();
      }
      EXPECT_NO_THROW(proxy()->getRun());
    }
  }
}

TEST_F(ProxyTest, ASlowAnalyserEndsInATimeOut) {
  // The send timeout is 100 ms and the receive timeout 200 ms, against a 30000 ms delay. The call
  // must fail well inside 10 seconds, and the next one must work.
  connectTo(host.url(), 100, 200);
  host.sim().AddRule({"getRun", TFault::Delay, 1, 30000});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(proxy()->getRun(), ETransportError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(proxy()->getRun());
}

TEST_F(ProxyTest, AnAnswerThatTakesHalfASecondLeavesTheWindowPainting) {
  // A window whose text changed just before the call: it is painted while the call waits, not
  // only once the answer is in.
  class Window : public QWidget {
   public:
    explicit Window(const THTTPChannel& c) : channel(c) {}
    const THTTPChannel& channel;
    int paintsDuringTheCall = 0;

   protected:
    void paintEvent(QPaintEvent*) override {
      // Only paints that happen while the channel is busy with the call are counted.
      if (channel.Busy()) ++paintsDuringTheCall;
    }
  } window(*channel);
  window.resize(100, 50);
  window.show();
  // Pending events from showing the window are handled before the call starts.
  QCoreApplication::processEvents();
  host.sim().AddRule({"getRun", TFault::Delay, 1, 500});
  // The repaint is queued just before the delayed call, so it can only be served while the call
  // waits.
  window.update();
  EXPECT_TRUE(proxy()->getRun());
  EXPECT_GT(window.paintsDuringTheCall, 0) << "the call held the window for its whole length";
}

TEST_F(ProxyTest, AProxyFromTheEnvironmentIsNotUsed) {
  // The analyser is a peer on this machine; a proxy setting meant for the web must not divert it.
  qputenv("http_proxy", QByteArray::fromStdString(URLForPort(FreePort())));
  connectTo(host.url());
  EXPECT_NO_THROW(proxy()->getRun());
  // The variable is removed so later tests in the process see no proxy.
  qunsetenv("http_proxy");
}
