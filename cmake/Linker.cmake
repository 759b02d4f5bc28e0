# Links with lld where it is installed (the bootstrap installs it): every test and benchmark program
# carries the engine's debug information, which lld lays out in a fraction of GNU ld's time.
option(BRINDLEMOOR_USE_LLD "Link with lld when it is installed" ON)
if(BRINDLEMOOR_USE_LLD)
  find_program(BRINDLEMOOR_LLD NAMES ld.lld)
  if(BRINDLEMOOR_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld BRINDLEMOOR_LINKER_ACCEPTS_LLD)
    if(BRINDLEMOOR_LINKER_ACCEPTS_LLD)
      add_link_options(-fuse-ld=lld)
      # Every program carries the engine's debug information; compressed, it takes a third of the disk.
      add_link_options(-Wl,--compress-debug-sections=zlib)
    endif()
  endif()
endif()
