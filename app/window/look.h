#pragma once
// What the windows share in their look: the frame and face colours, and placing a window in the middle of the screen.

#include <QColor>

class QWidget;

/// The frame of the progress bar and the settings dialog.
inline const QColor kFrameColor{127, 127, 127};
/// The face of the progress bar, the settings dialog and its buttons.
inline const QColor kFaceColor{231, 231, 231};

/// Moves the window so that its middle is the middle of the primary screen's available area.
void centreOnScreen(QWidget* window);
