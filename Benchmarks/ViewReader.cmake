# A screen reader's listing of a large tree's rows beside that of a table of as many rows.
brindlemoor_add_benchmark(ViewReader WINDOW RUN --rows=400 --benchmark_min_time=0.01)
