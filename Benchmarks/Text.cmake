# Syntax highlighting throughput per language family, and fuzzy matching over many paths.
brindlemoor_add_benchmark(Highlight RUN --megabytes=0.2 --benchmark_min_time=0.01)
brindlemoor_add_benchmark(FuzzyMatch RUN --paths=2000 --benchmark_min_time=0.01)
