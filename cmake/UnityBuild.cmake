# Targets compiled as batches of their sources ("unity" files): most of each source's compile time is
# parsing the same Qt, GoogleTest and project headers as its neighbours, which a batch parses once.
# Names at file scope (an anonymous namespace's, a static function's) then share a batch with the
# neighbours' names, so two sources of one target do not define the same such name.
# -DBRINDLEMOOR_UNITY_BUILD=OFF compiles each source alone (a quicker rebuild after editing one file,
# and it shows a source that leans on a neighbour's include).
option(BRINDLEMOOR_UNITY_BUILD "Compile the larger targets' sources in batches" ON)

# Batches of `BATCH` sources for each named target.
function(brindlemoor_unity_build batch)
  if(NOT BRINDLEMOOR_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # A class in a source's anonymous namespace (a test fixture, a helper with a file-local member) is
    # no fault when that source is included in a batch: the batch is still one translation unit.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endforeach()
endfunction()
