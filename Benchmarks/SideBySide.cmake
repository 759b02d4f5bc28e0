# The side-by-side diff model, word highlights included, over many facing line pairs.
brindlemoor_add_benchmark(SideBySide RUN --pairs=500 --benchmark_min_time=0.01)
