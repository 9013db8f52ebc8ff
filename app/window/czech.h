#pragma once
// Czech for the whole program whatever the desktop's language: Qt's own texts (standard buttons "Ano"/"Ne", the
// context menus of fields) from Qt's Czech translation, and the Czech locale for dates, numbers and the calendar.

class QCoreApplication;

/// Sets the default locale to Czech (Czechia) and installs Qt's Czech translation "qtbase_cs" from Qt's
/// translations folder into `application`. Call it before the first window is created. Returns whether the
/// translation was found; without it Qt's texts stay English and everything else works.
bool useCzech(QCoreApplication& application);
