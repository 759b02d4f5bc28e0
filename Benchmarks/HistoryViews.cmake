# The blame and file-history sheets: blame to its first painted rows against git's porcelain blame,
# file history to its first rows against git's first page of the same log, and a screenful of the
# blame scrolled at its end against one at its start.
brindlemoor_add_benchmark(HistoryViews WINDOW RUN --lines=400 --blame-commits=40 --history-commits=100 --runs=1
                                                  --history-runs=1
                                                  --benchmark_min_time=0.01)
