# The unified diff view on a diff of many lines in one file and one of many files: first screen
# against the parse, a deep screen against a shallow one, and the memory the view keeps.
brindlemoor_add_benchmark(DiffView WINDOW RUN --lines=20000 --files=500 --benchmark_min_time=0.01)
