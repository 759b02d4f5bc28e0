# Staging a long list of changed files as the program does, against git add -A of the same files.
brindlemoor_add_benchmark(Staging RUN --files=2000 --rounds=1 --benchmark_min_time=0.01)
