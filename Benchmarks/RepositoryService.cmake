# The repository service's status, working-copy diff, blame and branch listing on a large repository, against the git
# commands they run.
brindlemoor_add_benchmark(RepositoryService RUN --files=2000 --branches=50 --benchmark_min_time=0.01)
