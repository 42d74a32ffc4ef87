# Compile and link flags as usage requirements of INTERFACE targets, so that
# they reach the targets of this project that link them and no target of a
# project that embeds pixelprep.

# Results are defined to the bit. A fused multiply-add rounds once where the
# library's arithmetic rounds twice, and fast-math reorders and reassociates,
# so contraction is off and fast-math refused (these come after a parent's
# flags on the command line, so they win). Everything that computes a
# result links this: the library, the literal models, the tests, the
# benchmarks, the fuzzers and the examples.
add_library(pixelprep_determinism INTERFACE)
target_compile_options(pixelprep_determinism INTERFACE -ffp-contract=off -fno-fast-math)

# The flags of pixelprep's own targets: the determinism flags, the warnings
# when pixelprep is the top-level project (a parent chooses its own), and the
# sanitizers that PIXELPREP_SANITIZER names.
add_library(pixelprep_build_flags INTERFACE)
target_link_libraries(pixelprep_build_flags INTERFACE pixelprep_determinism)
if(PROJECT_IS_TOP_LEVEL)
  target_compile_options(pixelprep_build_flags INTERFACE -Wall -Wextra)
endif()
if(PIXELPREP_SANITIZER)
  target_compile_options(pixelprep_build_flags INTERFACE
    -fsanitize=${PIXELPREP_SANITIZER} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(pixelprep_build_flags INTERFACE -fsanitize=${PIXELPREP_SANITIZER})
endif()
