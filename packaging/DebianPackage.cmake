# The Debian package: scripts/package.sh runs CPack with these settings.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel-viewer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrel Viewer developers")
set(CPACK_PACKAGE_CONTACT "${KESTREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of data-recovery reports")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KESTREL_DEVELOPER_URL}")
# The first line of the Description field is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrel Viewer opens the report that a data-recovery tool writes about a
drive (*.orcarep): every folder and file it found, with sizes, dates and
whether the file was found deleted. Browse the folders, search, tick the
files to recover, comment on them and export the choice (*_Export.roa).
.
The package also holds kestrel-report, which does the same from a
terminal, and kestrel-make-report, which builds reports to try them on.")
# The libraries the programs link (Qt 6, SQLite, zlib, ISA-L's libisal2 where
# the build found it, the C++ runtime) come from dpkg-shlibdeps; Qt's X11 and
# off-screen display plugins come with libqt6gui6. What is named here is read
# at run time: the icon themes the window asks for, and the packages whose
# dpkg triggers take up the file types (shared-mime-info) and the menu entry
# with its file types (desktop-file-utils, which also makes the viewer the
# default application for reports).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "adwaita-icon-theme, hicolor-icon-theme, shared-mime-info, desktop-file-utils")
# Opening the export's folder and the developer's web address goes through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
