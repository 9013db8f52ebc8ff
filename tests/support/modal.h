#pragma once
// Answering a modal window from a test: the window opens inside the action and blocks until it is closed.

#include <functional>

class QWidget;

/// Runs `handle` on the next modal window that opens while `action` runs; fails the test when none opened.
void onNextModal(const std::function<void(QWidget*)>& handle, const std::function<void()>& action);
