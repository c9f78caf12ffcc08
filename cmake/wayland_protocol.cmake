# wayland_protocol(TARGET XML): generates the client header and the glue code
# of one protocol description at build time and adds both to TARGET, whose
# users then include "<basename>-client.h". For every folder that speaks a
# Wayland protocol: the backends, the rigs' observer, the benchmarks.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

function(wayland_protocol target xml)
  get_filename_component(base ${xml} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/protocols)
  set(header ${dir}/${base}-client.h)
  set(code ${dir}/${base}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml}
    COMMENT "wayland-scanner: ${base}")
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PUBLIC ${dir})
endfunction()
