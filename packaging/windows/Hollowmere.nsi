; The Windows installer: built by scripts/package.sh with Debian's makensis, run from the folder the
; script stages the files in (COMMONFILES64/, APPDATA/ and INSTDIR/, named after where they land).
; The script passes VERSION, SIZE_KB (the files' total size), OUTFILE and FILES_DIR, which holds
; the generated install-files.nsh and uninstall-files.nsh: a File line for every staged file, and
; a Delete for each with an RMDir for each folder, so the uninstaller removes exactly what the
; installer wrote.
;
; Where the files go:
;   the VST3 bundle      C:\Program Files\Common Files\VST3\Hollowmere.vst3   (where hosts scan)
;   factory presets      C:\ProgramData\VST3 Presets\Brackenfold\Hollowmere   (shared factory presets)
;   application folder   C:\Program Files\Brackenfold\Hollowmere              (Standalone, renderer,
;                                                                              icon, licence, uninstaller)
; A 64-bit installer for a 64-bit plug-in: 32-bit Windows refuses to start it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Hollowmere"
!define PUBLISHER "Brackenfold"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Hollowmere"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brackenfold\Hollowmere"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "(C) 2026 ${PUBLISHER}, GPL-3.0-or-later"

!include MUI2.nsh

!define MUI_ABORTWARNING
!define MUI_ICON "INSTDIR/Hollowmere.ico"
!define MUI_LICENSEPAGE_TEXT_TOP "Hollowmere is free software under the GNU General Public License, version 3 or later."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The Standalone application and the renderer go into this folder. The VST3 plug-in goes into the system's VST3 folder (Common Files\VST3) and the factory presets into ProgramData\VST3 Presets, where every host looks for them."
!define MUI_FINISHPAGE_TEXT "Hollowmere ${VERSION} is installed. Rescan the plug-ins in your host to find it in the effects."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "INSTDIR/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For all users: $APPDATA is ProgramData and $SMPROGRAMS the common Start menu; the registry seen
; is the 64-bit one.
Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Hollowmere"
!include "${FILES_DIR}/install-files.nsh"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Hollowmere.lnk" "$INSTDIR\Hollowmere.exe" "" "$INSTDIR\Hollowmere.ico" 0

    ; The entry in Settings > Apps (Add/Remove Programs).
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Hollowmere.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://brackenfold.com/plugins/hollowmere"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
!include "${FILES_DIR}/uninstall-files.nsh"

    Delete "$SMPROGRAMS\Hollowmere.lnk"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ; The maker's folder, once no other of its products is in it.
    RMDir "$PROGRAMFILES64\Brackenfold"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
