/*
 * Drives a rotor simulator on manual time through the program's Nmc calls. init marks the frame
 * log, so frames() lists only the frames sent after that. Every reading goes through sim_->With,
 * which hands the callback the simulator's network.
 */
#include "tests/support/RotorRig.h"

#include <gtest/gtest.h>

#include "rotor/Rotor.h"

namespace zoki::test {

RotorRig::RotorRig(const rotorsim::TNetworkOptions& o)
    : sim_(std::make_unique<rotorsim::TRotorSim>(o)) {
  sim_->SetManualTime(true);
  // EXPECT rather than ASSERT, because a constructor cannot return on a fatal failure.
  EXPECT_TRUE(sim_->Start()) << "no pseudo-terminal";
}

RotorRig::~RotorRig() {
  // The program's side is shut down before the simulator hangs up its terminal.
  NmcShutdown();
  sim_->HangUp();
}

int RotorRig::init(unsigned baud) {
  const int n = NmcInit(sim_->device().c_str(), baud);
  // The mark is set after NmcInit, so the frames from initialisation stay out of frames().
  mark();
  return n;
}

QString RotorRig::Text(const rotorsim::TFrame& f) {
  // For example, address 1, command 0x0E and data {0x10, 0x20} give "1:0E 10 20".
  QString s = QString::asprintf("%u:%02X", f.address, f.command);
  for (std::uint8_t b : f.data()) s += QString::asprintf(" %02X", b);
  return s;
}

QStringList RotorRig::frames() {
  return sim_->With([this](rotorsim::TRotorNetwork& n) {
    QStringList out;
    for (std::size_t i = mark_; i < n.log.size(); ++i) out << Text(n.log[i]);
    return out;
  });
}

void RotorRig::mark() {
  mark_ = sim_->With([](rotorsim::TRotorNetwork& n) { return n.log.size(); });
}

// Gives -1 when the network has no azimuth unit; the counters give 0 in the same case.
double RotorRig::azShaftDeg() {
  return sim_->With([](rotorsim::TRotorNetwork& n) { return n.az() ? n.az()->shaftDeg() : -1; });
}
double RotorRig::elShaftDeg() {
  return sim_->With([](rotorsim::TRotorNetwork& n) { return n.el() ? n.el()->shaftDeg() : -1; });
}
std::int32_t RotorRig::azCounter() {
  return sim_->With([](rotorsim::TRotorNetwork& n) { return n.az() ? n.az()->counter() : 0; });
}
std::int32_t RotorRig::elCounter() {
  return sim_->With([](rotorsim::TRotorNetwork& n) { return n.el() ? n.el()->counter() : 0; });
}
bool RotorRig::filterIn() {
  return sim_->With([](rotorsim::TRotorNetwork& n) { return n.io() && n.io()->filterIn(); });
}

}  // namespace zoki::test
