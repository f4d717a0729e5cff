#pragma once
// Readable failure output for Qt strings in the sqltools tests: the model tests' printer (a test
// compiled in a batch with files that include that one must not see a second definition).
#include "model/QtPrint.h"
