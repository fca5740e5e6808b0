# Our own code builds clean at -Wall -Wextra.
function(vemora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
