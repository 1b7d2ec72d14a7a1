#include "plot/datastore.h"

DataStore::DataStore()
    : parameters(3, 7, 0.0), labels{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")} {}
