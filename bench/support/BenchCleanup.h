#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace BenchData {

inline std::vector<std::function<void()>> &endTasks()
{
    static std::vector<std::function<void()>> tasks;
    return tasks;
}

// Keeps what a program's benchmarks share (a fixture with its data file and
// temporary folder) until the runs end, then deletes it, so no run leaves
// files behind. Answers made.
template <class T>
T *DeleteAtEnd(T *made)
{
    endTasks().push_back([made] { delete made; });
    return made;
}

// Deletes everything given to DeleteAtEnd, the newest first. Every main()
// calls it after the runs.
inline void DeleteFixtures()
{
    auto &tasks = endTasks();
    while (!tasks.empty()) {
        const std::function<void()> task = std::move(tasks.back());
        tasks.pop_back();
        task();
    }
}

} // namespace BenchData
