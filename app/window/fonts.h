#pragma once
// The windows' typeface: Tahoma by character height in pixels; where Tahoma is missing the nearest sans-serif
// (DejaVu Sans Condensed, close to Tahoma's width, then any sans-serif).

#include <QFont>

QFont tahomaFont(int pixelSize, bool bold = false);

/// Adds the faces in the "fonts" folder beside the program (the Windows program folder carries the fallback faces
/// there) to the application's fonts; nothing when there is no such folder. Needs the application object.
void addProgramFonts();
