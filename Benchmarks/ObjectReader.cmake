# The object reader's long-lived cat-file child against one git process per blob.
brindlemoor_add_benchmark(ObjectReader RUN --blobs=20 --benchmark_min_time=0.01)
