#pragma once
// The rotor network simulator served in this process on a real pseudo-terminal, in manual time:
// the motors move only when the test advances time (and by the time each exchange takes on the
// line). Frames are shown as text, "3:04 97 1C B7 01 00 ...": address, command, payload bytes.
#include <QString>
#include <QStringList>
#include <memory>

#include "tools/RotorSim.h"

namespace zoki::test {

class RotorRig {
 public:
  explicit RotorRig(const rotorsim::TNetworkOptions& o = {});
  ~RotorRig();

  rotorsim::TRotorSim& sim() { return *sim_; }
  QString device() const { return QString::fromStdString(sim_->device()); }
  // Opens the library's network on the pseudo-terminal; returns the module count.
  int init(unsigned baud = 19200);
  void advance(double seconds) { sim_->Advance(seconds); }

  // Requests that reached the modules since the last mark(), as text.
  QStringList frames();
  void mark();

  // The servos' and the I/O module's state (copies, read under the simulator's lock).
  double azShaftDeg();
  double elShaftDeg();
  std::int32_t azCounter();
  std::int32_t elCounter();
  bool filterIn();

  static QString Text(const rotorsim::TFrame& f);

 private:
  std::unique_ptr<rotorsim::TRotorSim> sim_;
  std::size_t mark_ = 0;
};

}  // namespace zoki::test
