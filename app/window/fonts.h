#pragma once
// The windows' typeface: Tahoma by character height in pixels; where Tahoma is missing the nearest sans-serif
// (DejaVu Sans Condensed, close to Tahoma's width, then any sans-serif).

#include <QFont>

QFont tahomaFont(int pixelSize, bool bold = false);
