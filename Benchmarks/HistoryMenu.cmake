# The history's context menu built for a commit that every one of many branches and tags points at,
# in a window whose state has read them all.
brindlemoor_add_benchmark(HistoryMenu WINDOW RUN --refs=200 --runs=5)
