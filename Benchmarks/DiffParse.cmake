# Parsing a large unified diff against the time git takes to print it.
# Qt warnings while the repository is built mean a broken format string.
brindlemoor_add_benchmark(DiffParse RUN --megabytes=2 --benchmark_min_time=0.01
                          TEST_PROPERTIES FAIL_REGULAR_EXPRESSION "QString::arg")
