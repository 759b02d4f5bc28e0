# The repositories home with many bookmarks: the first paint and one filter keystroke, and the
# summaries of many repositories refreshed while the GUI thread keeps painting.
brindlemoor_add_benchmark(Home WINDOW RUN --bookmarks=200 --repos=8 --runs=1 --benchmark_min_time=0.01)
