// The receiver window against an SDR program on a real pseudo-terminal. Timer handlers are called
// directly; the only waits are for bytes on the terminal, each bounded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "equipment/uSDRConsole.h"
#include "platform/Settings.h"
#include "tests/support/SDRPeer.h"
#include "tests/support/Fixtures.h"
#include "ui_uSDRConsole.h"

namespace zoki::test {
namespace {

using Values = TReceiverValues;
using zoki::test::StoredValues;
using zoki::test::Store;

// These tests drive TfrmReceiver over a pseudo-terminal whose other end is held by TSDRPeer. The
// peer records each byte it receives and, while its answer flag is set, answers queries with its
// tuned value. Each window is created after its registry values are stored, because it reads them
// when constructed. The timer slots tmrTimeOutTimer and tmrRefreshTimer are called directly, so
// ticks happen exactly where a test puts them. receiveUntil waits on the port until a condition
// about the window holds. A session runs create, open (the query, then the last frequency), a read
// reply, and the next timeout tick, which reports found and starts the refresh timer.
Values Without(Values v, const QString& name) {
  std::erase_if(v, [&](const auto& p) { return p.first == name; });
  return v;
}

// Only a name already present is changed; an absent name is not added.
Values With(Values v, const QString& name, const QString& value) {
  for (auto& p : v)
    if (p.first == name) p.second = value;
  return v;
}

// Reads the stored key back; a missing value reads as "<missing>".
QString Stored(const QString& name) {
  TRegistry reg;
  // "<no key>" tells that the whole key is absent or could not be opened, apart from a single
  // missing value.
  if (!reg.KeyExists(TfrmReceiver::kRegistryKey) || !reg.OpenKey(TfrmReceiver::kRegistryKey, false))
    return "<no key>";
  return reg.ValueExists(name) ? reg.ReadString(name) : QString("<missing>");
}

class ReceiverTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // Without a working pseudo-terminal, each test stops here before it uses the peer.
    ASSERT_TRUE(peer.ok());
  }
  void TearDown() override {
    // The window is destroyed before the base fixture's own teardown runs.
    rx.reset();
    StationTest::TearDown();
  }

  // Creates the window with the peer's terminal as its device (other values as given).
  void create(const Values& values) {
    Store(values);
    rx = std::make_unique<TfrmReceiver>();
  }
  void create() { create(StoredValues(peer.device())); }

  QString alert() const { return rx->ui->sbReceiver->panelText(TfrmReceiver::sbAlert); }
  QString display() const { return rx->ui->ledOpFreq->text(); }

  // Lets the window read what arrived on its line until `done` holds.
  bool receiveUntil(const std::function<bool()>& done, int ms = 2000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      // waitForReadyRead lets arrived bytes reach the window's reader. The wait is at least 1 ms
      // so that an expired remaining time never passes 0.
      rx->ComPort->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return true;
  }
  // The peer answers the query it has been sent; the window reads the answer.
  bool answerQuery() {
    // Clearing the flag first means that only a reply read after this call can satisfy the wait.
    rx->FrequencyReady = false;
    return receiveUntil([this] { return rx->FrequencyReady; });
  }
  // Opens the link; the peer takes the opening bytes.
  QByteArray open() {
    rx->setReady(true);
    // Sixteen bytes is the length of "FA;FA1420000000;", the opening query followed by the last
    // frequency.
    return peer.read(16);
  }

  TSDRPeer peer;
  std::unique_ptr<TfrmReceiver> rx;
};

// ---- Settings

TEST_F(ReceiverTest, FirstRunTakesTheDefaultsAndWritesNothingUntilClose) {
  rx = std::make_unique<TfrmReceiver>();
  EXPECT_EQ(rx->ComSettings, TComSettings());
  // ttyS3 comes from the default port 4, since no device is stored.
  EXPECT_EQ(rx->ComPort->portName(), "ttyS3");
  EXPECT_EQ(rx->ComPort->baudRate(), 57600);
  EXPECT_EQ(rx->ComPort->parity(), QSerialPort::NoParity);
  EXPECT_EQ(rx->ComPort->stopBits(), QSerialPort::OneStop);
  EXPECT_EQ(rx->ComPort->flowControl(), QSerialPort::NoFlowControl);
  EXPECT_EQ(rx->LastRecFreq, 1420000000);
  EXPECT_FALSE(rx->swGHz);
  EXPECT_EQ(Stored("Port"), "<no key>");

  rx->close();
  // With no device stored, closing writes the defaults with an empty device.
  const Values expected = StoredValues("");
  for (const auto& [name, value] : expected) EXPECT_EQ(Stored(name), value) << name.toStdString();
}

TEST_F(ReceiverTest, StoredSettingsAreAppliedToTheLine) {
  create({{"Port", "2"},       {"Rate", "9600"},        {"Parity", "2"},
          {"DataBits", "7"},   {"Stopbits", "2"},       {"FlowControl", "1"},
          {"LastRecFreq", "12000000000"}, {"swGHZ", "1"}, {"Device", peer.device()}});
  EXPECT_EQ(rx->ComPort->portName(), peer.device().mid(5));  // QSerialPort drops "/dev/"
  EXPECT_EQ(rx->ComPort->baudRate(), 9600);
  EXPECT_EQ(rx->ComPort->parity(), QSerialPort::EvenParity);
  EXPECT_EQ(rx->ComPort->dataBits(), QSerialPort::Data7);
  EXPECT_EQ(rx->ComPort->stopBits(), QSerialPort::TwoStop);
  EXPECT_EQ(rx->ComPort->flowControl(), QSerialPort::SoftwareControl);
  EXPECT_EQ(rx->LastRecFreq, 12000000000);
  EXPECT_TRUE(rx->swGHz);
}

TEST_F(ReceiverTest, AnUnreadableValueResetsTheWholeKey) {
  // Values that would show if they had been taken before the bad one.
  const Values good = With(With(StoredValues("/dev/null"), "Rate", "9600"), "LastRecFreq", "5000000000");
  const struct {
    Values values;
    const char* why;
  } cases[] = {
      {Without(good, "swGHZ"), "swGHZ missing"},
      {Without(good, "Port"), "Port missing"},
      {With(good, "DataBits", "eight"), "DataBits not a number"},
      {With(good, "Parity", "7"), "no such parity code"},
      {With(good, "FlowControl", "3"), "no such flow-control code"},
  };
  for (const auto& c : cases) {
    create(c.values);
    EXPECT_EQ(rx->ComSettings, TComSettings()) << c.why;
    EXPECT_EQ(rx->ComPort->baudRate(), 57600) << c.why;
    EXPECT_EQ(rx->LastRecFreq, 1420000000) << c.why;
    // Besides falling back to defaults, the window removes the whole key.
    EXPECT_EQ(Stored("Port"), "<no key>") << c.why;
    rx.reset();
  }
}

TEST_F(ReceiverTest, LastFrequencyAbove32BitsSurvivesARestart) {
  create();
  open();
  // 9999999999 is above 2^32, so it must be stored and read back at full width.
  peer.write(TSDRPeer::Reply(9999999999));
  ASSERT_TRUE(receiveUntil([this] { return rx->LastRecFreq == 9999999999; }));
  rx->close();
  EXPECT_EQ(Stored("LastRecFreq"), "9999999999");
  EXPECT_EQ(Stored("Device"), peer.device());
  rx = std::make_unique<TfrmReceiver>();
  EXPECT_EQ(rx->LastRecFreq, 9999999999);
}

// ---- Creation

TEST_F(ReceiverTest, CreationShowsItsTextsAndTheKnobStepGoesNowhere) {
  create();
  EXPECT_EQ(alert(), " Turn on Hints through HELP menu... ");
  EXPECT_EQ(rx->ui->sbReceiver->panelText(TfrmReceiver::sbModeID), "Mode:");
  EXPECT_EQ(rx->ui->sbReceiver->panelText(TfrmReceiver::sbAlertID), "Status:");
  EXPECT_EQ(rx->ui->sbReceiver->panelText(TfrmReceiver::sbMode), "5000");
  EXPECT_EQ(rx->CurrentKnobPos, 5000);
  EXPECT_EQ(rx->FSimFreq, 1420000000);
  EXPECT_EQ(rx->FFrequency, 0);
  EXPECT_EQ(rx->Mode(), rmAM);
  EXPECT_EQ(rx->ui->rgMode->itemIndex(), 0);
  // Before any reply the display shows this dotted value while FFrequency is still 0, and nothing
  // is sent.
  EXPECT_EQ(display(), "1.420.455.600");
  EXPECT_FALSE(rx->ui->gbFreq->isEnabled());
  EXPECT_FALSE(rx->Ready());
  EXPECT_FALSE(rx->isVisible());
  EXPECT_EQ(rx->windowTitle(), "S D R   C o n s o l e   C o n t r o l l e r  64 Bit Platform");
  EXPECT_EQ(peer.readFor(50), "");
}

// ---- Opening, searching, found

TEST_F(ReceiverTest, OpeningSendsQueryThenLastFrequency) {
  create();
  // The peer stays silent, so only the bytes of the opening are read.
  peer.answer = false;
  EXPECT_EQ(open(), "FA;FA1420000000;");
  EXPECT_TRUE(rx->Ready());
  EXPECT_EQ(alert(), "Port to SDR Console open ");
  EXPECT_EQ(display(), "Searching ");
  EXPECT_TRUE(rx->ui->swOpen->isChecked());
  EXPECT_TRUE(rx->tmrTimeOut->isActive());
  EXPECT_FALSE(rx->tmrRefresh->isActive());
  EXPECT_EQ(rx->ScanSeconds, 0);
}

TEST_F(ReceiverTest, WithNoSDRProgramEveryTickRepeatsSetAndQuery) {
  create();
  peer.answer = false;
  open();
  for (int tick = 1; tick <= 3; ++tick) {
    rx->tmrTimeOutTimer();
    // Each tick sends the set command first and the query second, the reverse of the opening
    // order, and counts one more second in the alert.
    EXPECT_EQ(peer.read(16), "FA1420000000;FA;") << tick;
  }
  EXPECT_EQ(alert(), "SDR Console Not Found : 3 sec");
  EXPECT_EQ(peer.received, "FA;FA1420000000;" + QByteArray("FA1420000000;FA;").repeated(3));
  EXPECT_TRUE(rx->tmrTimeOut->isActive());
  EXPECT_TRUE(rx->Ready());  // the port is open, found or not
}

TEST_F(ReceiverTest, FoundAtTheFirstTickAfterAReply) {
  for (int silent : {0, 2}) {
    create();
    // The peer answers the query sent at opening (silent 0) or the one of tick `silent`.
    peer.answer = silent == 0;
    open();
    for (int tick = 1; tick <= silent; ++tick) {
      peer.answer = tick == silent;
      rx->tmrTimeOutTimer();
      peer.read(16);
    }
    ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; })) << silent;
    rx->tmrTimeOutTimer();
    // Found stops the timeout timer, starts the refresh timer and enables the frequency controls.
    EXPECT_EQ(alert(), "SDR Found after : " + QString::number(silent + 1) + " sec");
    EXPECT_FALSE(rx->tmrTimeOut->isActive());
    EXPECT_TRUE(rx->tmrRefresh->isActive());
    EXPECT_EQ(display(), "1.420.000.000");
    EXPECT_TRUE(rx->ui->gbFreq->isEnabled());
    EXPECT_TRUE(rx->ui->ledOpen->active());
    rx.reset();
  }
}

TEST_F(ReceiverTest, AReadBetweenReplyAndTickPostponesFoundByATick) {
  create();
  open();
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  // Frequency clears FrequencyReady until its own query is answered, so the next tick still counts
  // as not found.
  rx->Frequency();  // the main window reads: a new query; its answer is not read yet
  // Takes the "FA;" that Frequency sent.
  peer.read(3);
  rx->tmrTimeOutTimer();
  EXPECT_EQ(alert(), "SDR Console Not Found : 1 sec");
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  rx->tmrTimeOutTimer();
  EXPECT_EQ(alert(), "SDR Found after : 2 sec");
}

TEST_F(ReceiverTest, RefreshTickQueriesTwiceAndShowsTheLastReport) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  rx->tmrTimeOutTimer();
  peer.tuned = 1420455600;
  peer.received.clear();
  rx->tmrRefreshTimer();
  EXPECT_EQ(peer.read(6), "FA;FA;");
  EXPECT_EQ(display(), "1.420.000.000");  // the answers are still on their way
  ASSERT_TRUE(receiveUntil([this] { return rx->FFrequency == 1420455600; }));
  EXPECT_EQ(display(), "1.420.455.600");
}

TEST_F(ReceiverTest, AReplyFromAnEarlierSessionDoesNotCountAsFound) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  // Closing and reopening clears the readiness from the first session, so the silent peer leaves
  // the next tick at not found.
  rx->setReady(false);
  peer.answer = false;
  open();
  rx->tmrTimeOutTimer();
  EXPECT_EQ(alert(), "SDR Console Not Found : 1 sec");
}

// ---- Replies

TEST_F(ReceiverTest, RepliesSplitOverReadsOrJoinedInOneAreReadInOrder) {
  create();
  peer.answer = false;
  open();
  // Split: the first reply whole and the start of the second in one read, its end in the next.
  peer.write("FA00000000001;FA000");
  ASSERT_TRUE(receiveUntil([this] { return rx->FFrequency == 1; }));
  EXPECT_EQ(display(), "0.000.000.001");
  peer.write("00000002;");
  ASSERT_TRUE(receiveUntil([this] { return rx->FFrequency == 2; }));
  EXPECT_EQ(display(), "0.000.000.002");
  // Joined: two replies in one read, taken in order.

  peer.write("FA00000000003;FA00000000004;");
  ASSERT_TRUE(receiveUntil([this] { return rx->FFrequency == 4; }));
  EXPECT_EQ(rx->LastRecFreq, 4);
  EXPECT_TRUE(rx->FrequencyReady);
}

TEST_F(ReceiverTest, JunkRepliesAreDroppedAndTheRestOfTheBlockIsRead) {
  create();
  peer.answer = false;
  open();
  // A junk reply still lights the open LED and enables the controls, but it sets no frequency and
  // does not end the search.
  peer.write("?;");
  ASSERT_TRUE(receiveUntil([this] { return rx->ui->ledOpen->active(); }));
  EXPECT_FALSE(rx->FrequencyReady);
  EXPECT_EQ(rx->FFrequency, 0);
  EXPECT_TRUE(rx->ui->gbFreq->isEnabled());
  EXPECT_EQ(display(), "Searching ");

  // The empty reply, the identity reply and the one with a letter are each dropped, and reading
  // goes on to the last reply of the block.
  peer.write(";ID019;FA0001420000x;FA00000000007;");
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  EXPECT_EQ(rx->FFrequency, 7);
  // No tick has run, so the timeout timer is still waiting and the second count is still 0.
  EXPECT_TRUE(rx->ScanSeconds == 0 && rx->tmrTimeOut->isActive());
}

TEST_F(ReceiverTest, DisplayOfZeroAndOfTheDesignFrequency) {
  create();
  peer.answer = false;
  open();
  peer.write(TSDRPeer::Reply(0));
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  EXPECT_EQ(display(), "Zero Boss");
  // Cleared so that the wait below ends only on the second reply.
  rx->FrequencyReady = false;
  peer.write(TSDRPeer::Reply(1420455600));
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  EXPECT_EQ(display(), "1.420.455.600");
}

// ---- Reading and setting the frequency

TEST_F(ReceiverTest, AReadRightAfterASetStillGivesTheOldFrequency) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  // Frequency returns the value last reported and sends a new query at once.
  ASSERT_EQ(rx->Frequency(), 1420000000);  // and sends a query
  ASSERT_EQ(peer.read(3), "FA;");
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));

  // A set only sends the command; FFrequency, LastRecFreq and the display keep the old value until
  // a reply reports the new one.
  rx->setFrequency(4203963);
  EXPECT_EQ(peer.read(13), "FA0004203963;");
  EXPECT_EQ(rx->FFrequency, 1420000000);
  EXPECT_EQ(rx->LastRecFreq, 1420000000);
  EXPECT_EQ(display(), "1.420.000.000");

  EXPECT_EQ(rx->Frequency(), 1420000000);  // the answer to this query is still to come
  EXPECT_FALSE(rx->FrequencyReady);
  EXPECT_EQ(peer.read(3), "FA;");
  ASSERT_TRUE(receiveUntil([this] { return rx->FrequencyReady; }));
  EXPECT_EQ(rx->Frequency(), 4203963);
  EXPECT_EQ(display(), "0.004.203.963");
}

TEST_F(ReceiverTest, TenGigahertzAndAboveAreSentWithAllDigits) {
  create();
  peer.answer = false;
  open();
  rx->setFrequency(10368000000);
  // Eleven digits are sent whole, with no cut to ten.
  EXPECT_EQ(peer.read(14), "FA10368000000;");
}

TEST_F(ReceiverTest, DigitButtonsStepTheFrequencyAndSendIt) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  // Each digit button N steps by 10^(N-1) hertz: button 6 adds 100000, button 1 subtracts 1 and
  // button 10 subtracts 10^9. Unlike setFrequency, the buttons change FFrequency at once.
  rx->ui->frequd6->upButton()->click();
  EXPECT_EQ(rx->FFrequency, 1420100000);
  EXPECT_EQ(peer.read(13), "FA1420100000;");
  rx->ui->frequd1->downButton()->click();
  EXPECT_EQ(rx->FFrequency, 1420099999);
  EXPECT_EQ(peer.read(13), "FA1420099999;");
  rx->ui->frequd10->downButton()->click();
  EXPECT_EQ(rx->FFrequency, 420099999);
  EXPECT_EQ(peer.read(13), "FA0420099999;");
  EXPECT_EQ(display(), "1.420.000.000");  // changes only with the next reply
}

TEST_F(ReceiverTest, KnobStepsAThousandHertzEachWayWithoutChangingTheFrequency) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  // A knob value above the last position sends FFrequency + 1000, and any other value sends
  // FFrequency - 1000. 5000.3 shows as 5000, the same as the stored position, so it counts as
  // down. Each step is taken from the unchanged FFrequency, so the steps do not add up.
  const struct {
    double value;
    const char* sent;
    const char* shown;
  } turns[] = {
      {5001, "FA1420001000;", "5001"},
      {5000.4, "FA1419999000;", "5000"},  // down
      {5000.3, "FA1419999000;", "5000"},  // same position: down as well
      {6000, "FA1420001000;", "6000"},
  };
  for (const auto& t : turns) {
    rx->ui->knobFreq->setValue(t.value);
    EXPECT_EQ(peer.read(13), t.sent) << t.value;
    EXPECT_EQ(rx->ui->sbReceiver->panelText(TfrmReceiver::sbMode), t.shown);
  }
  EXPECT_EQ(rx->FFrequency, 1420000000);
  EXPECT_EQ(rx->CurrentKnobPos, 6000);
}

// ---- Simulation

TEST_F(ReceiverTest, SimulationReportsAFixedFrequencyAndLeavesThePortAlone) {
  create();
  // In simulation, Ready holds without an open port, Frequency returns FSimFreq, the display shows
  // plain digits, and SetMode leaves the mode at AM.
  rx->setSimulation(true);
  EXPECT_TRUE(rx->ui->cbSim->isChecked());
  EXPECT_TRUE(rx->ui->mnuSimOn->isChecked());
  EXPECT_FALSE(rx->ui->mnuSimOff->isChecked());
  EXPECT_TRUE(rx->Ready());
  EXPECT_FALSE(rx->ComPort->isOpen());
  EXPECT_EQ(rx->Frequency(), 1420000000);
  EXPECT_EQ(display(), "1420000000");
  rx->setReady(true);
  EXPECT_FALSE(rx->ComPort->isOpen());
  EXPECT_FALSE(rx->tmrTimeOut->isActive());
  rx->SetMode(rmFMN);
  EXPECT_EQ(rx->Mode(), rmAM);
  EXPECT_EQ(peer.readFor(50), "");

  rx->ui->mnuSimOff->trigger();
  EXPECT_FALSE(rx->Simulation());
  EXPECT_FALSE(rx->ui->cbSim->isChecked());
  EXPECT_FALSE(rx->Ready());
}

TEST_F(ReceiverTest, SimulationDoesNotStopAnOpenLinkFromAsking) {
  create();
  peer.answer = false;
  open();
  // Turning simulation on does not close a port already open: setReady(false) is ignored, and the
  // running timer's tick still sends its commands.
  rx->setSimulation(true);
  EXPECT_EQ(rx->Frequency(), 1420000000);
  rx->setReady(false);  // ignored in simulation
  EXPECT_TRUE(rx->ComPort->isOpen());
  rx->tmrTimeOutTimer();  // timers already running keep running
  EXPECT_EQ(peer.read(16), "FA1420000000;FA;");
}

// ---- Modes

TEST_F(ReceiverTest, ModesMapOntoTheFourItems) {
  create();
  const struct {
    TReceiverMode set;
    int item;
    TReceiverMode read;
  } cases[] = {{rmFMW, 1, rmFMW}, {rmFMN, 2, rmFMN}, {rmSSB, 3, rmSSB}, {rmCW, 3, rmSSB},
               {rmLSB, 3, rmSSB}, {rmUSB, 3, rmSSB}, {rmAM, 0, rmAM}};
  for (const auto& c : cases) {
    rx->SetMode(rmFMN);
    rx->SetMode(c.set);
    EXPECT_EQ(rx->ui->rgMode->itemIndex(), c.item) << ToString(c.set).toStdString();
    EXPECT_EQ(rx->Mode(), c.read) << ToString(c.set).toStdString();
  }
  rx->SetMode(rmLSB);
  // Power-off leaves the mode and the item as they were.
  rx->SetMode(rmPowerOff);
  EXPECT_EQ(rx->Mode(), rmSSB);
  EXPECT_EQ(rx->ui->rgMode->itemIndex(), 3);
  // The group is enabled before the click so that the click can change the item.
  rx->ui->rgMode->setEnabled(true);
  rx->ui->rgMode->click(1);
  EXPECT_EQ(rx->Mode(), rmFMW);
}

// ---- Closing and failures

TEST_F(ReceiverTest, ClosingStopsEverythingAndLaterSendsAreDropped) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  rx->tmrTimeOutTimer();
  ASSERT_TRUE(rx->tmrRefresh->isActive());
  rx->ui->swOpen->click();  // the operator turns the switch off
  EXPECT_FALSE(rx->Ready());
  EXPECT_FALSE(rx->tmrRefresh->isActive());
  EXPECT_FALSE(rx->tmrTimeOut->isActive());
  EXPECT_FALSE(rx->ui->ledOpen->active());
  EXPECT_FALSE(rx->ui->swOpen->isChecked());
  EXPECT_EQ(alert(), "Port to SDR Console closed ");
  EXPECT_EQ(display(), "Closed");

  // Leftover bytes from before the close are drained so that any later byte would show.
  peer.read(1 << 16, 50);
  peer.received.clear();
  rx->setFrequency(1420000000);
  // After the close, Frequency still returns the last value, though it sends nothing.
  EXPECT_EQ(rx->Frequency(), 1420000000);
  rx->tmrTimeOutTimer();
  rx->tmrRefreshTimer();
  EXPECT_EQ(peer.readFor(50), "");
}

TEST_F(ReceiverTest, APortThatDoesNotOpenIsReportedAndNothingStarts) {
  // The device path cannot exist, so opening fails whatever the port number is.
  create(With(StoredValues("/nonexistent/ttyZOKI"), "Port", "4"));
  rx->ui->swOpen->click();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0], "Port did not open - ck settings");
  EXPECT_FALSE(rx->Ready());
  EXPECT_FALSE(rx->tmrTimeOut->isActive());
  EXPECT_TRUE(rx->ui->swOpen->isChecked());  // the switch keeps its position
  // The alert keeps its creation text because the link never opened.
  EXPECT_EQ(alert(), " Turn on Hints through HELP menu... ");
}

TEST_F(ReceiverTest, TheSDRProgramVanishingClosesTheLink) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  rx->tmrTimeOutTimer();
  // The loss is reported through the event loop, so events are processed until the window is no
  // longer ready or 3 s have passed.
  peer.hangUp();
  QDeadlineTimer deadline(3000);
  while (rx->Ready() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(rx->Ready());
  EXPECT_EQ(alert(), "Port to SDR Console lost ");
  EXPECT_EQ(display(), "Closed");
  EXPECT_FALSE(rx->ui->ledOpen->active());
  EXPECT_FALSE(rx->tmrRefresh->isActive());
  EXPECT_FALSE(rx->ui->swOpen->isChecked());
  // After the loss, a refresh tick and a set must complete without an exception reaching the
  // dialogs.
  rx->tmrRefreshTimer();
  rx->setFrequency(1);
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
}

TEST_F(ReceiverTest, ClosingTheWindowClosesTheLinkAndStoresTheSettings) {
  create();
  open();
  ASSERT_TRUE(answerQuery());
  rx->close();
  EXPECT_FALSE(rx->ComPort->isOpen());
  EXPECT_EQ(alert(), "Port to SDR Console closed ");
  EXPECT_EQ(Stored("LastRecFreq"), "1420000000");
}

// ---- Menus and hints

TEST_F(ReceiverTest, HintsShowTheLongHintOnlyWhileTurnedOn) {
  create();
  // While hints are off, hovering shows the fixed prompt. Only after mnuHints is triggered does a
  // widget's own hint appear.
  rx->FormActivate();
  ApplicationHintFromWidget(rx->ui->swOpen, true);
  EXPECT_EQ(alert(), " Turn on Hints through HELP menu... ");
  rx->ui->mnuHints->trigger();
  ApplicationHintFromWidget(rx->ui->cbSim, true);
  EXPECT_EQ(alert(), "Check for simulation");
  rx->ui->mnuHints->trigger();
  // Turning hints off again replaces the prompt with a text that points at the top menu.
  EXPECT_EQ(alert(), " Turn on Hints through top menu... ");
  ApplicationHintFromWidget(rx->ui->swOpen, true);
  EXPECT_EQ(alert(), " Turn on Hints through top menu... ");
  ApplicationHintFromWidget(rx->ui->swOpen, false);
}

TEST_F(ReceiverTest, HelpNamesTheSupportContact) {
  create();
  rx->ui->mnuHelpHelp->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1);
  // Only the opening words are checked; the contact itself is not.
  EXPECT_TRUE(dialogs.messages[0].startsWith("Help available from "));
}

// ---- In the program

class ReceiverInProgramTest : public WindowsTest {};

TEST_F(ReceiverInProgramTest, StartsHiddenAndStoresItsKeyAtShutdown) {
  ASSERT_NE(frmReceiver, nullptr);
  EXPECT_FALSE(frmReceiver->isVisible());
  EXPECT_FALSE(frmReceiver->Ready());
  frmZOKI->close();
  // Closing the main window makes the receiver store its key, with the default rate of 57600.
  EXPECT_EQ(Stored("Rate"), "57600");
}

}  // namespace
}  // namespace zoki::test
