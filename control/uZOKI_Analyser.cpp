// The main window's calls to the spectrum analyser.
#include "control/uZOKI.h"

void TfrmZOKI::setScan(bool value) { (void)value; }
