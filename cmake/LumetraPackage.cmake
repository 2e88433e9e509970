# The Debian package of the application (`make package`): what `cmake --install` places (the
# binary, the desktop file, the MIME type of projects, the icons), with Depends computed from the
# binary's libraries by dpkg-shlibdeps plus the packages the application needs at run time that no
# library names: the fonts it measures titles with and the Hunspell dictionaries it checks with.
# The desktop's own triggers register the desktop file, the MIME type and the icons on install.
set(LUMETRA_PACKAGE_MAINTAINER "Lumetra developers <lumetra@localhost>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumetra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMETRA_PACKAGE_MAINTAINER}")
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
