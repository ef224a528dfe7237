#pragma once
// An SDR program at the far end of a real pseudo-terminal: the receiver window opens the slave
// side by its path; this peer reads the master side, records every byte, follows the set
// commands and answers the frequency query. It runs in the test's own thread: the test lets it
// read (with a bounded wait for the bytes it expects) and writes raw replies when it wants to
// shape them itself.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace zoki::test {

// The receiver window's settings key as text values: its eight values plus the device path.
using TReceiverValues = std::vector<std::pair<QString, QString>>;
TReceiverValues StoredValues(const QString& device);
// Replaces the receiver window's settings key with these values.
void Store(const TReceiverValues& values);

class TSDRPeer {
 public:
  TSDRPeer();
  ~TSDRPeer();
  TSDRPeer(const TSDRPeer&) = delete;
  TSDRPeer& operator=(const TSDRPeer&) = delete;

  bool ok() const { return master_ >= 0; }
  QString device() const { return device_; }

  // Reads until `count` more bytes arrived or `ms` passed; returns what was read. Every complete
  // command is handled: "FA;" is answered (when `answer` is on), "FAn;" tunes.
  QByteArray read(int count, int ms = 2000);
  // Everything that arrives within `ms` (to show that nothing more was sent).
  QByteArray readFor(int ms);
  void write(const QByteArray& bytes);
  // The SDR program goes away: the master side is closed.
  void hangUp();

  // How a reply to the query looks: "FA" + the frequency in eleven digits + ";".
  static QByteArray Reply(std::int64_t hertz);

  bool answer = true;
  std::int64_t tuned = 1420000000;
  QByteArray received;   // every byte the window sent
  QStringList commands;  // every complete command, in order

 private:
  void handle(const QByteArray& bytes);
  int master_ = -1;
  int slave_ = -1;
  QString device_;
  QByteArray pending_;
};

}  // namespace zoki::test
