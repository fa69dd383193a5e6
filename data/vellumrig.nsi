; The Windows installer, made with makensis (NSIS) by cmake/windows_installer.cmake,
; which stages the files and defines:
;   VERSION      the program's version, X.Y.Z
;   STAGE        the folder holding vellumrig.exe and README.txt
;   SAVERS_NSH   the saver files: MAIN_SAVER (the one made the current screen
;                saver) and the macros InstallSavers and UninstallSavers
;   ICON         the program's icon
;   OUTFILE      the installer to write
;
; It installs vellumrig.exe and README.txt in Program Files\Vellumrig, the
; screen savers in the system folder (where the Screen Saver Settings dialog
; lists them), a Start-menu entry for the program and an entry in Apps &
; Features. "Make Vellumrig the current screen saver" (off unless ticked,
; and in a silent install unless /SCREENSAVER is given) names the saver in
; HKCU\Control Panel\Desktop, SCRNSAVE.EXE. The uninstaller removes each file
; and key the installer made, and SCRNSAVE.EXE only while it names our saver.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "${SAVERS_NSH}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vellumrig"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SHORTCUT "$SMPROGRAMS\Vellumrig.lnk"

Name "Vellumrig"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vellumrig"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Vellumrig"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Vellumrig installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "2026 the Vellumrig authors"

Section "Vellumrig and its screen saver" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/vellumrig.exe"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  !insertmacro InstallSavers
  SetOutPath "$INSTDIR"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\vellumrig.exe" "" "$INSTDIR\vellumrig.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vellumrig"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vellumrig"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vellumrig.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Make Vellumrig the current screen saver" SecCurrentSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\${MAIN_SAVER}"
SectionEnd

Function .onInit
  ; /SCREENSAVER ticks the box, also in a silent install.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SCREENSAVER" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecCurrentSaver}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; SCRNSAVE.EXE goes only while it names our saver, as the installer wrote
  ; it or by its short name; another saver chosen since stays.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCpy $1 "$SYSDIR\${MAIN_SAVER}"
  GetFullPathName /SHORT $2 "$1"
  StrCpy $3 0
  ${If} $0 == $1
    StrCpy $3 1
  ${ElseIf} $2 != ""
  ${AndIf} $0 == $2
    StrCpy $3 1
  ${EndIf}
  ${If} $3 == 1
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  !insertmacro UninstallSavers
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\vellumrig.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if empty: files the user put there stay, and the folder with them.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
