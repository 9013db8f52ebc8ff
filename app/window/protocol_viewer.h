#pragma once
// The change protocol shown to the operator after "Ano": by the viewer the settings name, or by the program's own
// window, which shows the file's Windows-1250 text read-only in a monospace face, so that its columns line up.

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

/// The program's own viewer: the text of the file as it stands when the window is made (a file that cannot be
/// read shows the file error instead). "Zavřít" or Escape closes it.
class ProtocolViewer : public QDialog {
 public:
  explicit ProtocolViewer(const std::string& fileName, QWidget* parent = nullptr);

  QPlainTextEdit* text;
  QPushButton* closeButton;
};

/// Shows the protocol `fileName` (Windows-1250) and returns when the operator has closed it. `viewerCommand` (the
/// settings' [Protocol] Viewer, Windows-1250) is a command line to which the file name is appended in double
/// quotes; the window keeps painting while that viewer runs. Without one, or when it cannot be started (the
/// operator is told so first), the program's own viewer shows the file.
void showProtocolFile(QWidget* parent, const std::string& fileName, const std::string& viewerCommand);
