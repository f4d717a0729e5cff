#pragma once
// Values shared between the database comparer, the difference-script generators and the metadata
// script parser. They live here, below the tools layer, because the
// generators and the parser that read them are part of the object model.
//
// The stop flag and the numbers are atomics: a Stop request may set the flag on one thread while the
// parser or a generator reads it on another between statements. The hook is set before they start
// and not changed while they run.

#include <QtGlobal>

#include <atomic>
#include <functional>

// Bits of the object kinds to compare: 1 domains, 2 tables, 4 indices, 8 views, 16 procedures,
// 32 triggers, 64 generators, 128 external functions, 256 roles, 512 exceptions.
extern std::atomic<quint16> CompareObjectMask;
extern std::atomic<bool> CompareStopRequested;
// Called with a position and a maximum; may be empty.
extern std::function<void(int position, int maximum)> CompareProgressHook;
extern std::atomic<int> CompareProgressMax;
extern std::atomic<int> CompareProgressBase;

// Puts all five back to their start values (mask 1023, no stop, no hook, 0, 0); for tests and for
// the comparer before a run.
void ResetCompareShared();
