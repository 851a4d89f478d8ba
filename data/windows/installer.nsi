; The installer of the game for one user, without administrator rights: the programs and the
; bundled pictures into %LOCALAPPDATA%\Programs\TESSELIMBRA, a Start-menu entry, "Open with" for
; image files and an uninstaller that Settings lists. The player's folder, %APPDATA%\tesselimbra,
; is the game's to make and is never touched here.
; makensis -DVERSION=X.Y.Z -DOUTFILE=FILE -DICON=FILE -DFILES=FILE installer.nsi; FILES is the
; build's list of what goes in (the macros InstallFiles and RemoveFiles).
; A 64-bit installer for the 64-bit program: it starts where the program can run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "${FILES}"

!define PRODUCT "TESSELIMBRA"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APPLICATION_KEY "Software\Classes\Applications\tesselimbra.exe"
!define PROGID "TESSELIMBRA.Picture"
; SHChangeNotify's SHCNE_ASSOCCHANGED: Explorer reads the changed "Open with" entries at once.
!define ASSOCIATIONS_CHANGED 'System::Call "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"'

Name "${PRODUCT}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "TESSELIMBRA developers"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The image types the game's picture converter reads.
!macro ForEachImageType MACRO
  !insertmacro ${MACRO} ".png"
  !insertmacro ${MACRO} ".jpg"
  !insertmacro ${MACRO} ".jpeg"
  !insertmacro ${MACRO} ".gif"
  !insertmacro ${MACRO} ".bmp"
  !insertmacro ${MACRO} ".tif"
  !insertmacro ${MACRO} ".tiff"
  !insertmacro ${MACRO} ".webp"
!macroend

!macro OpenWithType EXT
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
  WriteRegStr HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend

!macro NoOpenWithType EXT
  DeleteRegValue HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  ; The type's keys go only when nothing else is left in them.
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
!macroend

Section "${PRODUCT}"
  SetShellVarContext current
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The entry starts the program in its own folder (the output folder is the shortcut's).
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tesselimbra.exe" "" "$INSTDIR\tesselimbra.exe" 0

  ; "Open with": the program for the image types, and a type of its own that each of them names.
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\tesselimbra.exe,0"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\tesselimbra.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Picture for ${PRODUCT}"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\tesselimbra.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\tesselimbra.exe" "%1"'
  !insertmacro ForEachImageType OpenWithType
  ${ASSOCIATIONS_CHANGED}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tesselimbra.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The section's files in KB, as Settings shows the size.
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there, file by file, and the folders only when they are empty:
; a file of the player's beside the program stays, and so does the player's folder.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro ForEachImageType NoOpenWithType
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  ${ASSOCIATIONS_CHANGED}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
