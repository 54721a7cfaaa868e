// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work handed to the main thread's event loop. Safe to call from any thread; the task runs on
// the thread of the QCoreApplication.

#include <chrono>
#include <functional>

namespace MainQueue {

void post(std::function<void()> task);
void postAfter(std::chrono::milliseconds delay, std::function<void()> task);

} // namespace MainQueue
