#pragma once

#include <functional>

// Runs aCall on the application's UI thread and waits for it to return. Called
// on the UI thread itself it runs directly. An exception thrown by aCall is
// carried back and rethrown in the caller's thread.
void RunOnUiThread(const std::function<void()>& aCall);
