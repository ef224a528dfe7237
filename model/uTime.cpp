#include "model/uTime.h"

#include "platform/Clock.h"

TDateTime GetCurrentUTC() { return zoki::ToDateTime(zoki::Clock().NowUTC()); }
