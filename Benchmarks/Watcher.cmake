# Setting up the repository watcher's inotify watches over a large worktree, against a plain walk.
brindlemoor_add_benchmark(Watcher RUN --folders=500 --benchmark_min_time=0.01)
