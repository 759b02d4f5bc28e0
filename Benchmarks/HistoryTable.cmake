# The history table: opening and reloading to the first painted rows against git's first page, a
# screenful deep in the whole history against one near its top, and the memory a loaded row holds.
brindlemoor_add_benchmark(HistoryTable WINDOW RUN --commits=2000 --runs=1 --benchmark_min_time=0.01)
