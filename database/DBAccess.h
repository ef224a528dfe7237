#pragma once
// The store's small data layer: the station's connection (MyConnection.h), the queries with a
// current row, a master/detail link and a tag, each reading its rows on a connection of its own
// (DBQuery.h), and their failures (DBError.h).
#include "database/DBError.h"
#include "database/DBQuery.h"
#include "database/MyConnection.h"
