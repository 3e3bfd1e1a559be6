# What a check costs under Wine when every launch runs, beside a snapshot.
# Run by hand: scripts/wine-run build/windows/windows_check_cost.exe
#   'Z:\work\main\build\windows\tests\windows\vessik_win_helper.exe' (its Windows path)
add_executable(windows_check_cost ${CMAKE_CURRENT_LIST_DIR}/windows_check_cost.cpp)
target_link_libraries(windows_check_cost PRIVATE vessik_supervision vessik_platform_os)
vessik_warnings(windows_check_cost)
