# The command palette over many indexed repositories and branches: opening it, and one keystroke of
# its search (filtered and painted again).
brindlemoor_add_benchmark(Palette WINDOW RUN --entries=400 --runs=1 --benchmark_min_time=0.01)
