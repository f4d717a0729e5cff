#pragma once
// Lets GoogleTest show QString values as text in failure messages: the one printer of the model tests
// (a file compiled in a batch with others must not see a second definition).
#include "QtPrint.h"
