# The libraries each fuzz target links: set(FUZZ_LIBS_<target> lib ...), one line per target.
set(FUZZ_LIBS_version_block_fuzz albarix_services)
set(FUZZ_LIBS_kivo_nodes_fuzz albarix_kivo albarix_platform)
