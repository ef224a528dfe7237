#pragma once
// The whole station on real peers: the nine windows, a scratch MariaDB database as the LocalHost
// login, the analyser simulator on loopback and an SDR program on a pseudo-terminal. The refresh
// timer is stopped: tests step the machine by calling the tick handler.
#include <memory>
#include <optional>
#include <string>

#include "model/uZOKICommon.h"
#include "tests/support/Database.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SDRPeer.h"
#include "tests/support/SimHost.h"
#include "tests/support/SimProcess.h"

namespace zoki::test {

class StationRig : public WindowsTest {
 protected:
  StationRig() { createInSetUp = false; }
  void SetUp() override;
  void TearDown() override;

  // Writes the settings and logins that point the station at the peers, then creates the windows,
  // opens the receiver's line and connects the database with the LocalHost choice.
  void startStation();
  // Lets the SDR program and the receiver window exchange what they sent each other.
  void settleReceiver();
  // One refresh tick, then the receiver's exchange.
  void tick();
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // Drives the machine from Off to a running scan (ProcessScan) with the operator's clicks.
  void startScan();
  // Runs a scan in `mode` until the analyser's next frame ends with a hit and the hit is entered
  // (EnterHit).
  void hitIn(TOperatingMode mode);
  QString alert() const;
  // Starts the analyser simulator as a process of its own (`options` besides its folder) and
  // points the station at it, with a short connect time-out: a silent analyser (the process
  // frozen) fails a call after `silentSeconds`. Before startStation.
  void useSimulatorProcess(SimProcess& sim, const QStringList& options, int silentSeconds);
  // The receiver frequency the SDR program was last tuned to.
  std::int64_t tuned() const { return peer.tuned; }
  QVariant scalar(const QString& sql, const QVariantList& values = {}) {
    return db->admin().value(sql, values);
  }
  void addBird(std::int64_t hz);

  std::unique_ptr<ScratchDatabase> db;
  SimHost analyser;
  TSDRPeer peer;
  bool connectDatabase = true;
  // Where the station finds the analyser and its database, when not the rig's own ones.
  std::string analyserURL;
  std::optional<TConnection> databaseLogin;
  // More lines for the logins file's [Passwords] group (the FTP login, for example).
  QString extraLogins;
};

}  // namespace zoki::test
