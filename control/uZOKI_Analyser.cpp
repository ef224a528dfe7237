// The main window's calls to the spectrum analyser.
#include "control/uZOKI.h"

void TfrmZOKI::setScan(bool value) { (void)value; }

// Nothing reports a frequency until the receiver link is built.
std::int64_t TfrmZOKI::getFrequencyReceiver() { return 0; }
