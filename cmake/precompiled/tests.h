// The precompiled headers of the test programs that need no widgets: those of core.h with the test
// frameworks.
#include "core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
