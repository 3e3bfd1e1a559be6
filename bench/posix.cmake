# Benchmarks of the Linux bindings (included by bench/CMakeLists.txt).

# The /proc snapshot of a tick against a bare walk of /proc.
add_executable(vessik_bench_proc_snapshot ${CMAKE_CURRENT_LIST_DIR}/proc_snapshot_benchmark.cpp)
target_link_libraries(vessik_bench_proc_snapshot PRIVATE
  vessik_supervision vessik_platform_os benchmark::benchmark)
vessik_warnings(vessik_bench_proc_snapshot)

# One snapshot and out, to set beside pidof in hyperfine.
add_executable(vessik_proc_snapshot ${CMAKE_CURRENT_LIST_DIR}/proc_snapshot_oneshot.cpp)
target_link_libraries(vessik_proc_snapshot PRIVATE vessik_supervision vessik_platform_os)
# Nothing of libsystemd is called here: do not load it at start-up.
target_link_options(vessik_proc_snapshot PRIVATE -Wl,--as-needed)
vessik_warnings(vessik_proc_snapshot)

# A steady-state check with the status and metrics published: no snapshot,
# no write.
add_executable(vessik_bench_steady_publish ${CMAKE_CURRENT_LIST_DIR}/steady_state_publish_benchmark.cpp)
target_link_libraries(vessik_bench_steady_publish PRIVATE vessik_app vessik_platform_os benchmark::benchmark)
vessik_warnings(vessik_bench_steady_publish)

# What judging whether launches respond adds to a check, with another user's
# processes in deep chains on the machine; keeper and cgroup mode.
add_executable(vessik_bench_judged_check ${CMAKE_CURRENT_LIST_DIR}/judged_check_benchmark.cpp)
target_link_libraries(vessik_bench_judged_check PRIVATE vessik_supervision vessik_platform_os benchmark::benchmark)
vessik_warnings(vessik_bench_judged_check)
