# The history log streamer with graph lanes against git printing the same log, on a synthetic
# history of many commits and on one thousands of lanes wide; also the peak memory of paging through
# all of it and the memory each row kept costs.
brindlemoor_add_benchmark(History RUN --commits=2000 --wide-commits=2000 --wide-branches=300 --page-size=256
                                      --benchmark_min_time=0.01)
