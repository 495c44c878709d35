#pragma once

#include <QEvent>

// Numbers of the program's own posted messages between workers and windows.
// They are QEvent types; every one of them lies in Qt's user event range.
// A worker posts only its completion; what it found, or the error that ended
// it, comes back through TWorkerThread::RunBehind.
namespace WorkMessages {

constexpr int WM_USER = 1024;
constexpr int WM_WORK_FINISHED = WM_USER + 2;  // 1026: a worker ended (posted once, always)
constexpr int WM_WAIT_REFRESH = WM_USER + 3;   // 1027: the wait window's status text changed

inline QEvent::Type eventType(int message) { return static_cast<QEvent::Type>(message); }

// Posts a parameterless message to target; safe from any thread. Events are
// delivered in the order they were posted.
void post(QObject* target, int message);

}  // namespace WorkMessages
