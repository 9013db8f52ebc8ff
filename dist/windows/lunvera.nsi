; The Windows setup program of lunvera (NSIS 3, Debian's nsis), made by scripts/windows/build.sh:
;   makensis -DVERSION=1.0.0 -DPROGRAM_DIR=<the program folder> -DOUTFILE=<setup.exe> [-DSIGN=<command>] lunvera.nsi
; SIGN, when given, is a command that signs the file named after it in place (scripts/windows/sign.sh): the
; uninstaller is signed with it before it is packed into the setup program.
; Installs for the current user only, into %LOCALAPPDATA%\Programs\lunvera, which that user can write, so that
; the program can update itself: the version check downloads this setup program and starts it. No administrator
; rights are asked for. "/S" installs silently (the update and the tests use it).
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"

!ifndef VERSION | PROGRAM_DIR | OUTFILE
  !error "VERSION, PROGRAM_DIR and OUTFILE must be defined"
!endif

!define PRODUCT "lunvera"
!define TITLE "Internetové odhlašování"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lunvera"
!define SETTINGS_ENTRY "$SMPROGRAMS\${TITLE} – nastavení.lnk"
!define GUIDE_ENTRY "$SMPROGRAMS\${TITLE} – příručka.lnk"
!define CHECK_ENTRY "$SMPROGRAMS\${TITLE} – kontrola nastavení.lnk"

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

Name "${TITLE}"
Caption "${TITLE} ${VERSION} – instalace"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\lunvera"
; An update installs where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "lunvera ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1029 "ProductName" "lunvera"
VIAddVersionKey /LANG=1029 "FileDescription" "${TITLE} – instalace"
VIAddVersionKey /LANG=1029 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1029 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1029 "LegalCopyright" "lunvera developers"

!define MUI_ICON "${PROGRAM_DIR}/lunvera.ico"
!define MUI_UNICON "${PROGRAM_DIR}/lunvera.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_TITLE "Instalace je dokončena"
!define MUI_FINISHPAGE_TEXT "Před prvním spuštěním programu vyplňte soubor nastavení lunvera.ini: IČO školy, adresu serveru jídelny a obě hesla (každé DOPLNTE-…). Otevře ho také položka nabídky Start „${TITLE} – nastavení“; položka „${TITLE} – kontrola nastavení“ pak ověří nastavení i spojení s oběma databázemi."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Otevřít soubor nastavení v Poznámkovém bloku"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION openSettings
!define MUI_FINISHPAGE_RUN "$INSTDIR\lunvera.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Spustit program"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; A first installation offers the settings file, an update (the settings filled in) the program.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW finishShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

; 1 when lunvera.ini was there before this installation (an update), else 0.
Var settingsExisted

Function openSettings
  Exec '"$WINDIR\notepad.exe" "$INSTDIR\lunvera.ini"'
FunctionEnd

Function finishShow
  ${If} $settingsExisted == 1
    SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_UNCHECKED} 0
  ${Else}
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
  ${EndIf}
FunctionEnd

Section "lunvera" Program
  SetOutPath "$INSTDIR"
  ; An update replaces the program that started this setup program and is ending: wait up to 30 s until its file
  ; can be written.
  StrCpy $1 0
  waitForProgram:
    IfFileExists "$INSTDIR\lunvera.exe" 0 programFree
    ClearErrors
    FileOpen $0 "$INSTDIR\lunvera.exe" a
    IfErrors 0 programOpened
    IntOp $1 $1 + 1
    IntCmp $1 60 programFree
    Sleep 500
    Goto waitForProgram
  programOpened:
    FileClose $0
  programFree:
  ; Everything of the program folder but the settings file.
  File /r /x lunvera.ini "${PROGRAM_DIR}/*.*"
  ; The school's settings stay as they are: the settings file is written only where none exists yet.
  StrCpy $settingsExisted 0
  IfFileExists "$INSTDIR\lunvera.ini" 0 +2
    StrCpy $settingsExisted 1
  SetOverwrite off
  File "${PROGRAM_DIR}/lunvera.ini"
  SetOverwrite on

  ; The Start-menu entry, with the program's icon.
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\lunvera.exe" "" "$INSTDIR\lunvera.ico" 0
  ; The settings file in Notepad (it is Windows-1250, which Notepad reads as the system's ANSI code page), and the
  ; office's guide, which links to the IT person's.
  CreateShortcut "${SETTINGS_ENTRY}" "$WINDIR\notepad.exe" '"$INSTDIR\lunvera.ini"' "$WINDIR\notepad.exe" 0
  CreateShortcut "${GUIDE_ENTRY}" "$INSTDIR\dokumentace\prirucka-kancelar.html"
  ; The IT person's check of the settings and both databases, in a console window that stays until a key.
  CreateShortcut "${CHECK_ENTRY}" "$SYSDIR\cmd.exe" '/c ""$INSTDIR\lunvera.com" check & pause"' \
    "$INSTDIR\lunvera.ico" 0

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lunvera.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "lunvera"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes the program and its entry; the settings file, the protocol and the trace files stay (they are the
; school's), and so does the folder when they are in it.
Section "Uninstall"
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "${SETTINGS_ENTRY}"
  Delete "${GUIDE_ENTRY}"
  Delete "${CHECK_ENTRY}"
  !include "uninstall-files.nsh"
  Delete "$INSTDIR\revivazoz.ver"
  Delete "$INSTDIR\revivazoz.exe"
  Delete "$INSTDIR\revivazoz.exe.sig"
  Delete "$INSTDIR\verze.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
