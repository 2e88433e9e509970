# The Debian package of the application (`make package`): what `cmake --install` places (the
# binary, the desktop file, the MIME type of projects, the icons), with Depends computed from the
# binary's libraries by dpkg-shlibdeps plus the packages the application needs at run time that no
# library names: the fonts it measures titles with and the Hunspell dictionaries it checks with.
# The desktop's own triggers register the desktop file, the MIME type and the icons on install.
#
# Its version is the build's (LumetraVersion.cmake) and the packaging's revision 1; its changelog
# names that build.
set(LUMETRA_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer field of the Debian package, \"Name <address>\" (empty: DEBFULLNAME and DEBEMAIL as dch takes them, else the feedback address, else user@host)")
set(LUMETRA_PACKAGE_REVISION 1)
if(LUMETRA_PACKAGE_MAINTAINER STREQUAL "")
  # Whoever builds the package answers for it: Debian's tools name them by these variables.
  set(maintainer_name "$ENV{DEBFULLNAME}")
  if(maintainer_name STREQUAL "")
    set(maintainer_name "$ENV{NAME}")
  endif()
  if(maintainer_name STREQUAL "")
    set(maintainer_name "Lumetra builder")
  endif()
  set(maintainer_address "$ENV{DEBEMAIL}")
  if(maintainer_address STREQUAL "")
    set(maintainer_address "$ENV{EMAIL}")
  endif()
  # A deployment with a feedback address has its contact already.
  if(maintainer_address STREQUAL "")
    set(maintainer_address "${LUMETRA_FEEDBACK_ADDRESS}")
  endif()
  if(maintainer_address STREQUAL "")
    set(maintainer_user "$ENV{USER}")
    if(maintainer_user STREQUAL "")
      set(maintainer_user root)
    endif()
    cmake_host_system_information(RESULT maintainer_host QUERY FQDN)
    set(maintainer_address "${maintainer_user}@${maintainer_host}")
  endif()
  set(LUMETRA_MAINTAINER "${maintainer_name} <${maintainer_address}>")
else()
  set(LUMETRA_MAINTAINER "${LUMETRA_PACKAGE_MAINTAINER}")
endif()
set(LUMETRA_PACKAGE_VERSION "${LUMETRA_VERSION}-${LUMETRA_PACKAGE_REVISION}")

# The Debian changelog: one entry for this build, dated by its commit, compressed as Debian's
# policy asks (gzip -9n, so the same sources give the same bytes).
lumetra_version_date("${PROJECT_SOURCE_DIR}" LUMETRA_CHANGELOG_DATE)
set(changelog "${PROJECT_BINARY_DIR}/package/changelog.Debian")
file(WRITE "${changelog}" "lumetra (${LUMETRA_PACKAGE_VERSION}) unstable; urgency=medium

  * Lumetra ${LUMETRA_VERSION}, built from its sources.

 -- ${LUMETRA_MAINTAINER}  ${LUMETRA_CHANGELOG_DATE}
")
execute_process(COMMAND gzip -9nf "${changelog}" RESULT_VARIABLE gzip_failed)
if(gzip_failed)
  message(FATAL_ERROR "could not compress ${changelog}")
endif()
install(FILES "${changelog}.gz" DESTINATION share/doc/lumetra)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumetra)
set(CPACK_PACKAGE_VERSION ${LUMETRA_VERSION})
set(CPACK_PACKAGE_VENDOR Lumetra)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "surtitles for the theatre, prepared and run live")
set(CPACK_PACKAGE_DESCRIPTION [=[
Lumetra imports the script of a play (Fountain, plain text, Word, RTF,
OpenDocument, PDF), cuts its speeches into titles that fit the display and
stay legible from the farthest seat, adds languages, and runs the show: the
live title full screen on a projector or LED wall, and on spectators' phones
over the venue's network.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMETRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LUMETRA_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Helvetica's metric twin and the fallback faces that titles are measured and drawn with, and the
# dictionaries of the spelling check (the same set `make run` installs).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-urw-base35, fonts-dejavu-core, fonts-wqy-microhei, hunspell-en-us, hunspell-fr, hunspell-it, hunspell-es, hunspell-de-de")
# Opening mail, web addresses and a downloaded update goes through the desktop's handlers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
