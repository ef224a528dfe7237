/*
 * Implements the test's SDR peer on a pseudo-terminal pair, and the helpers that write the
 * receiver window's settings key. The constructor opens a raw pty and makes its master side
 * non-blocking. read polls the master until the byte count or the deadline is reached, and passes
 * every chunk to handle. handle cuts out each ";"-terminated command, records it, answers the bare
 * "FA" query with Reply and takes "FAn" as a new tuning. hangUp closes only the master; the slave
 * stays open until the destructor.
 */
#include "tests/support/SDRPeer.h"

#include <gtest/gtest.h>

#include "equipment/uSDRConsole.h"
#include "platform/Settings.h"

#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zoki::test {

// Device carries the pty's slave path. LastRecFreq matches the peer's initial tuned value, so the
// window starts on the frequency the peer reports.
TReceiverValues StoredValues(const QString& device) {
  return {{"Port", "4"},          {"Rate", "57600"},      {"Parity", "0"},
          {"DataBits", "8"},      {"StopBits", "0"},      {"FlowControl", "0"},
          {"LastRecFreq", "1420000000"}, {"swGHZ", "0"}, {"Device", device}};
}

void Store(const TReceiverValues& values) {
  TRegistry reg;
  // Deleting the key first drops values from an earlier test that this list would not overwrite.
  reg.DeleteKey(TfrmReceiver::kRegistryKey);
  // On failure, ASSERT_TRUE returns from Store at once, so no values are written.
  ASSERT_TRUE(reg.OpenKey(TfrmReceiver::kRegistryKey, true));
  for (const auto& [name, value] : values) reg.WriteString(name, value);
  reg.CloseKey();
}

TSDRPeer::TSDRPeer() {
  termios raw{};
  cfmakeraw(&raw);
  char name[256] = {};
  // On failure both descriptors are -1: ok() is false, and read and write do nothing.
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    master_ = slave_ = -1;
    return;
  }
  // The slave stays open here as well, so the master never sees a hang-up between the window's
  // opens and closes.
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  device_ = QString::fromLocal8Bit(name);
}

TSDRPeer::~TSDRPeer() {
  hangUp();
  if (slave_ >= 0) ::close(slave_);
}

void TSDRPeer::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

QByteArray TSDRPeer::Reply(std::int64_t hertz) {
  // Example: 1420000000 has ten digits and is padded to "01420000000", giving "FA01420000000;".
  // rightJustified does not truncate, so a longer number stays whole.
  return "FA" + QByteArray::number(qlonglong(hertz)).rightJustified(11, '0') + ";";
}

QByteArray TSDRPeer::read(int count, int ms) {
  QByteArray got;
  QDeadlineTimer deadline(ms);
  while (master_ >= 0 && got.size() < count) {
    pollfd p{master_, POLLIN, 0};
    // Each poll waits only for what is left of the overall deadline, so the whole read stays
    // within `ms` however many chunks arrive. A timeout or a poll error ends it.
    const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
    if (r <= 0) break;
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) {
      // EAGAIN after readiness, or EINTR, retries the read; end of file or any other error, such
      // as a hang-up, ends it.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      break;
    }
    got.append(buf, n);
    // Chunks go to handle as they arrive, so a query is answered while the read goes on. A whole
    // chunk is appended, so `got` may exceed `count`.
    handle(QByteArray(buf, n));
  }
  return got;
}

// With a count of 1 MiB, the deadline is what normally ends the read.
QByteArray TSDRPeer::readFor(int ms) { return read(1 << 20, ms); }

void TSDRPeer::write(const QByteArray& bytes) {
  if (master_ < 0) return;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    done += n;
  }
}

// Bytes after the last ';' stay in pending_ for the next chunk, so a command split across reads is
// still recognised.
void TSDRPeer::handle(const QByteArray& bytes) {
  received += bytes;
  pending_ += bytes;
  qsizetype end;
  while ((end = pending_.indexOf(';')) >= 0) {
    const QByteArray cmd = pending_.left(end);
    pending_.remove(0, end + 1);
    commands << QString::fromLatin1(cmd + ";");
    if (cmd == "FA") {
      if (answer) write(Reply(tuned));
    } else if (cmd.startsWith("FA")) {
      bool ok = false;
      const qlonglong f = cmd.mid(2).toLongLong(&ok);
      if (ok) tuned = f;
    }
  }
}

}  // namespace zoki::test
