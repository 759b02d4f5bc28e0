# Opening a repository in a window's state object and a refresh that finds nothing new, against the
# git commands behind them.
brindlemoor_add_benchmark(AppOpen LINK BrindlemoorAppState BrindlemoorStateBenchmarkSupport
                          RUN --files=2000 --changed=400 --commits=2000 --runs=1)
