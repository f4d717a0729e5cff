// The precompiled headers of the test programs that work widgets.
#include "widgets.h"
#include "tests.h"

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
