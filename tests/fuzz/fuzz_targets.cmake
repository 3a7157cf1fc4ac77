# The libraries each fuzz target links: set(FUZZ_LIBS_<target> lib ...), one line per target.
