#pragma once
// Opening the settings file for the office to fill in.

#include <string>

class QWidget;

/// Opens `path` for editing without waiting for the editor: by the system's text viewer where it has one that
/// edits (Notepad on Windows, see defaultProtocolViewer), else by the desktop's editor for text files; where
/// neither can be started, the program's own viewer shows the file read-only (modal), so the office at least sees
/// what to fill in and where.
void openSettingsFileForEditing(QWidget* parent, const std::string& path);
