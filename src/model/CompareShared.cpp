/*
 * Defines the comparison settings shared across threads, and a reset that restores each one to the
 * value it starts with here.
 */
#include "model/CompareShared.h"

std::atomic<quint16> CompareObjectMask{1023};
std::atomic<bool> CompareStopRequested{false};
std::function<void(int, int)> CompareProgressHook;
std::atomic<int> CompareProgressMax{0};
std::atomic<int> CompareProgressBase{0};

void ResetCompareShared()
{
    CompareObjectMask = 1023;
    CompareStopRequested = false;
    CompareProgressHook = nullptr;
    CompareProgressMax = 0;
    CompareProgressBase = 0;
}
