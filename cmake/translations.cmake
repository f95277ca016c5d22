# The plug-in's catalogue "tolvar-orvik_pi": every po/LANG.po is compiled with
# msgfmt into the build tree's locale/LANG/LC_MESSAGES (where the programs
# of the build tree look for it) and installed to share/locale.
find_program(ORVIK_MSGFMT msgfmt)
if(NOT ORVIK_MSGFMT)
  message(FATAL_ERROR "msgfmt not found: install Debian's gettext package (tools/setup.sh does)")
endif()

set(ORVIK_CATALOGUE tolvar-orvik_pi)
set(ORVIK_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
file(GLOB ORVIK_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(ORVIK_MO_FILES)
foreach(po ${ORVIK_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${ORVIK_LOCALE_DIR}/${lang}/LC_MESSAGES/${ORVIK_CATALOGUE}.mo)
  # --check makes a translation whose printf format differs from the
  # original's fail the build, not a chart open.
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVIK_LOCALE_DIR}/${lang}/LC_MESSAGES
    COMMAND ${ORVIK_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} catalogue"
    VERBATIM)
  list(APPEND ORVIK_MO_FILES ${mo})
  install(FILES ${mo} DESTINATION share/locale/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(orvik_translations ALL DEPENDS ${ORVIK_MO_FILES})
