// QtTest's waiting assertions report their failure to QtTest's own log and return from the function,
// which GoogleTest never hears of: a QTRY_VERIFY that timed out left its test passing, with every check
// after it skipped. Every test file gets this header first (the build puts it in front of each), so the
// QTRY_ macros wait as QtTest's do (events processed, 5 s unless a timeout is given) and a timeout is a
// GoogleTest failure that ends the test, as an ASSERT does.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

namespace ksntest {
constexpr int QtTryTimeoutMs = 5000;
}

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_VERIFY2
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                 \
    ASSERT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, timeout))                                   \
        << "still false after " << (timeout) << " ms: " #expr " " << (message)
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) QTRY_VERIFY2_WITH_TIMEOUT(expr, "", timeout)
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, ksntest::QtTryTimeoutMs)
#define QTRY_VERIFY(expr) QTRY_VERIFY2_WITH_TIMEOUT(expr, "", ksntest::QtTryTimeoutMs)
#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                              \
    QTRY_VERIFY2_WITH_TIMEOUT((actual) == (expected), "(" #actual " == " #expected ")", timeout)
#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, ksntest::QtTryTimeoutMs)

// QtTest's immediate assertions have the same fault; GoogleTest's own are used here instead.
#undef QVERIFY
#undef QVERIFY2
#undef QCOMPARE
#define QVERIFY(expr) static_assert(false, "use ASSERT_TRUE: QVERIFY does not fail a GoogleTest test")
#define QVERIFY2(expr, message) static_assert(false, "use ASSERT_TRUE: QVERIFY2 does not fail a GoogleTest test")
#define QCOMPARE(actual, expected) static_assert(false, "use ASSERT_EQ: QCOMPARE does not fail a GoogleTest test")
