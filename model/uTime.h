#pragma once
// Time and astronomy routines.
#include "model/uZOKICommon.h"

// The current UTC date-time from the platform clock.
TDateTime GetCurrentUTC();
