# The Windows packages, made by `cmake --build build-win --target package`: an NSIS installer
# for all users into Program Files, with a Start-menu shortcut and an entry in the installed
# programs, and a zip to run from anywhere. Both hold zulmara.exe and LICENSE.txt.

install(TARGETS zulmara RUNTIME DESTINATION . COMPONENT windows)

# One text with every licence the program's file is under: the game's, then what is linked or
# embedded in it. libjpeg-turbo's texts come from the source tools/mingw-deps.sh built.
file(GLOB jpeg_source LIST_DIRECTORIES true "${CMAKE_BINARY_DIR}/deps/src/libjpeg-turbo-*")
list(FILTER jpeg_source INCLUDE REGEX "/libjpeg-turbo-[0-9.]+$")
if(NOT EXISTS "${jpeg_source}/LICENSE.md" OR NOT EXISTS "${jpeg_source}/README.ijg")
  message(FATAL_ERROR "no libjpeg-turbo source with LICENSE.md and README.ijg in ${CMAKE_BINARY_DIR}/deps/src")
endif()
set(licence "${CMAKE_BINARY_DIR}/packaging/LICENSE.txt")
# With a byte-order mark: the installer's licence page and Notepad then read it as UTF-8.
string(ASCII 239 187 191 text)
set(rule "\n================================================================================\n\n")
foreach(part "${CMAKE_CURRENT_LIST_DIR}/zulmara-licence.txt"
             "${PROJECT_SOURCE_DIR}/toolkit/fonts/OFL.txt"
             "${jpeg_source}/LICENSE.md" "${jpeg_source}/README.ijg"
             "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-runtime.txt")
  file(READ "${part}" content)
  if(first_done)
    string(APPEND text "${rule}")
  endif()
  string(APPEND text "${content}")
  set(first_done ON)
endforeach()
string(REPLACE "\n" "\r\n" text "${text}")  # Notepad before Windows 10 1809 wants CR LF
file(WRITE "${licence}" "${text}")
install(FILES "${licence}" DESTINATION . COMPONENT windows)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_VERBATIM_VARIABLES ON)  # the values reach the NSIS script as written here
set(CPACK_PACKAGE_NAME Zulmara)
set(CPACK_PACKAGE_VENDOR Melvigor)
set(ZULMARA_WINDOWS_PACKAGE Zulmara-${PROJECT_VERSION}-win64)  # the installer and the zip, less .exe and .zip
set(CPACK_PACKAGE_FILE_NAME ${ZULMARA_WINDOWS_PACKAGE})
# Only what is installed for Windows; anything else in the build installs elsewhere.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Zulmara;windows;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE "${licence}")

# The installer: 64-bit and Unicode (a 32-bit one cannot start on a 64-bit-only Wine, and the
# names are Russian), into Program Files for all users, with its registry entries under the
# plain name so that a later version replaces this one.
set(CPACK_NSIS_PACKAGE_NAME "Зульмара")  # the installer's title and the Start-menu folder
set(CPACK_NSIS_DISPLAY_NAME "Зульмара")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zulmara)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zulmara)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MENU_LINKS zulmara.exe "Зульмара")
set(CPACK_NSIS_INSTALLED_ICON_NAME zulmara.exe)
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/assets/icon.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/assets/icon.ico")
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# CPack's uninstaller removes Software\Melvigor\Zulmara but leaves the maker's key, empty;
# once it is done, that goes too unless another of the maker's programs keeps it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'
FunctionEnd")
include(CPack)
