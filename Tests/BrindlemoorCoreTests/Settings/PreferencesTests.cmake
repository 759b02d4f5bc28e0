# target_sources(BrindlemoorCoreTests PRIVATE ...)
