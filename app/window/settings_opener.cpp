/*
 * Opens the settings file by an editor command, else by the desktop's handler for the file, else
 * in the program's own read-only dialog under a title naming the file.
 */
#include "app/window/settings_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/window/protocol_viewer.h"
#include "base/cp1250.h"
#include "base/platform.h"

void openSettingsFileForEditing(QWidget* parent, const std::string& path) {
  const std::string editor = defaultProtocolViewer();
  if (!editor.empty()) {
    // When an editor command exists, the desktop handler is not tried: a start that fails goes
    // straight to the dialog.
    if (StartProgram(editor + " \"" + path + "\"", false, false)) return;
  } else if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fromNativePath(nativePath(path)))))) {
    return;
  }
  ProtocolViewer viewer(path, parent);
  viewer.setWindowTitle(QStringLiteral("Soubor nastavení – ") + toQString(pathText(path)));
  viewer.exec();
}
