# Warnings for our own targets only; third-party headers come in as system includes.
function(lumetra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()
