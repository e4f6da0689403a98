# Installs the build into a temporary prefix and checks that every file of the package is there,
# that the installed program answers --version, and that the packaging files name the version.
# Arguments: BUILD_DIR SOURCE_DIR PREFIX APP_ID VERSION BINDIR DATADIR DOCDIR MANDIR.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(icons "${DATADIR}/icons/hicolor")
set(expected
  "${BINDIR}/voxa"
  "${DOCDIR}/VOXA.HTM"
  "${DOCDIR}/copyright"
  "${DOCDIR}/changelog.gz"
  "${MANDIR}/man1/voxa.1.gz"
  "${DATADIR}/applications/${APP_ID}.desktop"
  "${DATADIR}/metainfo/${APP_ID}.metainfo.xml"
  "${DATADIR}/mime/packages/${APP_ID}.xml"
  "${icons}/scalable/apps/${APP_ID}.svg"
  "${icons}/scalable/mimetypes/application-x-voxa-bareme.svg"
  "${icons}/scalable/mimetypes/application-x-voxa-correction.svg")
foreach(size 16 32 48 64 128 256)
  list(APPEND expected
    "${icons}/${size}x${size}/apps/${APP_ID}.png"
    "${icons}/${size}x${size}/mimetypes/application-x-voxa-bareme.png"
    "${icons}/${size}x${size}/mimetypes/application-x-voxa-correction.png")
endforeach()
set(missing)
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    list(APPEND missing "${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing from the installed tree:\n  ${missing}")
endif()

execute_process(COMMAND "${PREFIX}/${BINDIR}/voxa" --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "VOXA ${VERSION}\n")
  message(FATAL_ERROR "installed voxa --version: status ${status}, output '${out}'")
endif()

# The version is set once in CMakeLists.txt; the packaging files must follow it.
file(READ "${SOURCE_DIR}/packaging/debian/changelog" changelog)
file(READ "${SOURCE_DIR}/packaging/${APP_ID}.metainfo.xml" metainfo)
file(READ "${SOURCE_DIR}/packaging/voxa.1" man)
string(REGEX MATCH "^voxa \\(([^)]*)\\)" _ "${changelog}")
set(changelog_version "${CMAKE_MATCH_1}")
string(REGEX MATCH "<release version=\"([^\"]*)\"" _ "${metainfo}")
set(metainfo_version "${CMAKE_MATCH_1}")
string(REGEX MATCH "\\.TH VOXA 1 \"[^\"]*\" \"VOXA ([^\"]*)\"" _ "${man}")
set(man_version "${CMAKE_MATCH_1}")
foreach(kind changelog metainfo man)
  if(NOT "${${kind}_version}" STREQUAL "${VERSION}")
    message(FATAL_ERROR "the ${kind} names version '${${kind}_version}', the project ${VERSION}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
