; The installer of the KIRVA day view example, made by makensis from the files the Windows
; build stages (Win32/cross, target installer). It puts the program, its DLLs and the
; licence into Program Files, a shortcut into the Start menu and the entry into the list of
; installed programs; its uninstaller takes away exactly that. Installs silently with /S.
;
; Defines from the build: VERSION (1.2.0), STAGE (the staged files: bin/, LICENSE, the icon),
; FILES (an include with the File lines of bin/), UNFILES (the matching Delete lines),
; OUTFILE, WIN64 (set for the 64-bit build).
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "KIRVA Day View"
!define PUBLISHER "KIRVA"
!define PROGRAM "kirva-win32-example.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KIRVADayView"
!define APP_KEY "Software\KIRVA\Day View"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
!ifdef WIN64
InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
InstallDirRegKey HKLM "${APP_KEY}" "InstallDir"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define MUI_ICON "${STAGE}/kirva-dayview.ico"
!define MUI_UNICON "${STAGE}/kirva-dayview.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro Views
!ifdef WIN64
  ; The program is 64-bit: its folder, its registry entries and its shortcut are those of
  ; 64-bit programs, not the 32-bit views the installer itself would see.
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs a 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
!endif
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro Views
FunctionEnd

Function un.onInit
  !insertmacro Views
FunctionEnd

Function un.onUninstSuccess
  ; The uninstaller runs as a copy of itself in a folder of its own under TEMP, which the
  ; platform deletes at the next restart: the folder goes then too, after the copy.
  StrCmp "$EXEDIR" "$INSTDIR" +2
  RMDir /REBOOTOK "$EXEDIR"
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  File "/oname=LICENSE.txt" "${STAGE}/LICENSE"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\KIRVA"
  CreateShortcut "$SMPROGRAMS\KIRVA\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"

  WriteRegStr HKLM "${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: anything the user added stays, and so does the
  ; folder then.
  !include "${UNFILES}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\KIRVA\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\KIRVA"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey /ifempty HKLM "Software\KIRVA"
SectionEnd
