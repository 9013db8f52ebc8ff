/*
 * Builds the windows' font from a family list that Qt tries in order, and registers the program's
 * own faces so that those fallbacks exist.
 */
#include "app/window/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

#include "base/platform.h"

QFont tahomaFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void addProgramFonts() {
  // A face that Qt cannot load is skipped; the others are still added.
  const QDir folder(QString::fromLocal8Bit(ProgramDirectory()) + QStringLiteral("fonts"));
  for (const QString& name : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files))
    QFontDatabase::addApplicationFont(folder.filePath(name));
}
