# The working-copy file list filled from a refresh of a working copy with many changed files, against
# git's own status.
brindlemoor_add_benchmark(WorkingCopy WINDOW RUN --files=2000 --runs=1)
