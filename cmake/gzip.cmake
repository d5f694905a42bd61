# gridstat_gzip(OUT_VAR FILE...): compresses each FILE at build time into
# NAME.gz in the current build folder, at the highest level and with no name
# or time stamp in its header, so that the same file gives the same bytes.
# OUT_VAR receives the paths of the compressed files; a target that depends
# on them has them made.
find_program(GRIDSTAT_GZIP gzip REQUIRED)

function(gridstat_gzip out_var)
  set(outputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
      COMMAND sh -c "\"$0\" -9 -n -c -- \"$1\" >\"$2\""
        ${GRIDSTAT_GZIP} ${file} ${output}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
