# The libraries each fuzz target links: set(FUZZ_LIBS_<target> lib ...), one line per target.
set(FUZZ_LIBS_version_block_fuzz albarix_services)
set(FUZZ_LIBS_kivo_nodes_fuzz albarix_startup albarix_kivo albarix_platform)
set(FUZZ_LIBS_jpeg_segments_fuzz albarix_imagery)
set(FUZZ_LIBS_xmp_packet_fuzz albarix_imagery)
set(FUZZ_LIBS_iptc_reader_fuzz albarix_imagery)
set(FUZZ_LIBS_exif_properties_fuzz albarix_imagery)
set(FUZZ_LIBS_log_merge_fuzz albarix_log)
set(FUZZ_LIBS_locale_file_fuzz albarix_services)
