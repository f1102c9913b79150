# What the installation holds besides the programs and their manual pages, and the
# Debian package that CPack makes of it (scripts/package.sh):
#   bin/txt2pcx -> ../lib/txt2pcx/txt2pcx, lib/txt2pcx/*.def   (txt2pcx/CMakeLists.txt)
#   bin/glyphfont, share/txt2pcx/dos/GLYPHFON.COM               (glyphfont/CMakeLists.txt)
#   share/man/man1, man5                                        (man/CMakeLists.txt)
#   share/txt2pcx/integrations/                                 pandoc, Sphinx, Markdown (integrations/)
#   bin/txt2pcx-mkdef, share/txt2pcx/mkdef/                     the definition file generator
#   bin/txt2pcx-explain                                         how a text's characters are drawn
#   share/doc/txt2pcx/                                          copyright, changelog, font licence
#   share/lintian/overrides/txt2pcx                             deliberate departures, with reasons
#   prerm                                                       removes Python's byte code
set(PACKAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/package)
set(PACKAGE_BUILD ${CMAKE_BINARY_DIR}/package)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The generator is one Python program; bin/txt2pcx-mkdef starts it from
# share/txt2pcx/mkdef/ with Debian's interpreter and no byte-code cache (which would be
# left behind on removal).
set(MKDEF_SCRIPT ${PROJECT_SOURCE_DIR}/tools/make_deffile.py)
get_filename_component(MKDEF_SCRIPT_NAME ${MKDEF_SCRIPT} NAME)
install(PROGRAMS ${MKDEF_SCRIPT} DESTINATION share/txt2pcx/mkdef)
configure_file(${PACKAGE_FILES}/txt2pcx-mkdef.in ${PACKAGE_BUILD}/txt2pcx-mkdef @ONLY)
install(PROGRAMS ${PACKAGE_BUILD}/txt2pcx-mkdef DESTINATION bin)

# txt2pcx-explain is Python as well, and asks the table of stand-ins beside it.
set(EXPLAIN_SCRIPT ${PROJECT_SOURCE_DIR}/tools/explain_text.py)
get_filename_component(EXPLAIN_SCRIPT_NAME ${EXPLAIN_SCRIPT} NAME)
install(PROGRAMS ${EXPLAIN_SCRIPT} DESTINATION share/txt2pcx/mkdef)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/make_unicode_table.py DESTINATION share/txt2pcx/mkdef)
configure_file(${PACKAGE_FILES}/txt2pcx-explain.in ${PACKAGE_BUILD}/txt2pcx-explain @ONLY)
install(PROGRAMS ${PACKAGE_BUILD}/txt2pcx-explain DESTINATION bin)

# Documents: the copyright file names every licence, the fonts' included; a native
# package's changelog is changelog.gz.
configure_file(${PACKAGE_FILES}/changelog.in ${PACKAGE_BUILD}/changelog @ONLY)
add_custom_command(OUTPUT ${PACKAGE_BUILD}/changelog.gz
  COMMAND gzip -9nkf ${PACKAGE_BUILD}/changelog
  DEPENDS ${PACKAGE_BUILD}/changelog VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${PACKAGE_BUILD}/changelog.gz)
install(FILES ${PACKAGE_FILES}/copyright ${PACKAGE_BUILD}/changelog.gz DESTINATION share/doc/txt2pcx)
install(FILES ${PROJECT_SOURCE_DIR}/docs/fonts/LICENSE ${PROJECT_SOURCE_DIR}/docs/fonts/OFL-Terminus.txt
  DESTINATION share/doc/txt2pcx/fonts)
install(FILES ${PACKAGE_FILES}/lintian-overrides DESTINATION share/lintian/overrides
  RENAME txt2pcx)

# The Debian package: txt2pcx_<version>_amd64.deb, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME txt2pcx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "txt2pcx maintainers <maintainers@users.noreply.c-seed-2ad1d1c4.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# prerm removes the byte code Python may have written beside the integrations, which
# would keep their folder after a purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PACKAGE_FILES}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps on the installed programs (txt2pcx is static,
# glyphfont is not); txt2pcx-mkdef is Python and reads the console fonts, whose 8x8
# one glyphfont loads too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, console-setup-linux")
# GNU Unifont draws the letters the definition files do not (other scripts, CJK): the
# program reads /usr/share/unifont/unifont.hex. Recommended, not required: without it
# those letters are '?', as before, and a line on standard error names the package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unifont")
# The synopsis, then the extended description; CPack indents its lines and marks the
# empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[draw text diagrams as PNG, SVG or PCX pictures; join line glyphs on screen
txt2pcx renders a text file - diagrams drawn with characters, and plain
text, in code page 437 or UTF-8 - into a one-bit PNG picture, an SVG
document or a run-length-encoded PCX picture, from a file or standard
input to a file or standard output. How each character looks comes from
a definition file, in which neighbouring characters add codes into shared
cells, so lines drawn with -, |, +, slashes and box drawing characters
join, and junctions get shapes of their own. Filters for pandoc, Sphinx
and MkDocs draw the diagrams of documents.

glyphfont loads sixteen replacement glyphs into the Linux console's 8x8 font
so that the same line characters join up on screen while a diagram is
edited; GLYPHFON.COM does the same on DOS. txt2pcx-mkdef writes the
definition files.]=])
include(CPack)
