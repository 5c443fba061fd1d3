# Reproducible builds: nothing in the programs depends on where the sources or
# the build folder lie. The build date in the banners comes from the
# compiler's __DATE__, which GCC and Clang take from $SOURCE_DATE_EPOCH when it
# is set; two builds of one commit with the same SOURCE_DATE_EPOCH give the
# same bytes (`make repro-check`).
include(CheckCXXCompilerFlag)

# All targets defined in a folder and the folders below it.
function(mcs_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    mcs_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

check_cxx_compiler_flag(-ffile-prefix-map=/a=b MCS_HAVE_FILE_PREFIX_MAP)
if(MCS_HAVE_FILE_PREFIX_MAP)
  mcs_collect_targets(${CMAKE_SOURCE_DIR} mcs_targets)
  foreach(target IN LISTS mcs_targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      # The build folder last: it may lie inside the source folder, and of
      # several maps that match a path the last one given wins.
      target_compile_options(${target} PRIVATE
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
        -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
    endif()
  endforeach()
endif()
