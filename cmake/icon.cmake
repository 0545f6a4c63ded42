# The editor's icon, drawn at build time from a sample helmet by
# samples/make_icon: the desktop's icons (desktop/CMakeLists.txt) and the
# web page's (web/CMakeLists.txt) are the same picture.
#
#   helmet_draw_icon(SIDE OUTPUT)   a custom command for OUTPUT, SIDE x SIDE

# Helmet 6 of the samples, the one the README's picture of the editor shows.
set(HELMET_ICON_HELMET 6)
set(HELMET_ICON_SOURCE ${PROJECT_SOURCE_DIR}/samples/HELMETS.DAT)

function(helmet_draw_icon side output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND make_icon ${HELMET_ICON_SOURCE} ${HELMET_ICON_HELMET} ${side} ${output}
    DEPENDS make_icon ${HELMET_ICON_SOURCE}
    COMMENT "Drawing the ${side} x ${side} icon from sample helmet ${HELMET_ICON_HELMET}")
endfunction()
