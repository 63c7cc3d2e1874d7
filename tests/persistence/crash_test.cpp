// A child process saves a profile of 10,000 records in a loop and is killed
// with SIGKILL at random moments; after every kill the store's full check
// passes and the profile reads back whole, as one of the states that was saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "loomwork/modules.hpp"
#include "platform/base/random.hpp"
#include "platform/scene/scene_file.hpp"
#include "support/save_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace Loomwork::Testing {
namespace {

constexpr int RECORDS = 10000;
constexpr int KILLS = 50;

// What the child tells the parent, in memory shared across the fork.
struct Shared {
    volatile int inSave = 0;
    volatile int saves = 0;
    volatile double lastSaveMs = 0;
};

// Sets every counter to one generation, saves, and goes on forever. Each run
// starts after the generation the store holds, so the states only grow.
[[noreturn]] void SaveForever(const std::string& path, int readyFd, Shared& shared) {
    Platform::Runtime rt(TestOptions());
    Platform::KeyValueStore store(path);
    rt.SetStore(&store);
    rt.ClearLogSinks();
    std::vector<SavedCounter*> counters;
    for (int i = 0; i < RECORDS; ++i) {
        auto& counter = Platform::SceneObject::Create("v").AddComponent<SavedCounter>();
        counter.uniqueName = "variables:local:" + std::to_string(i);
        counters.push_back(&counter);
    }
    rt.Tick(0.02f);
    int generation = 1;
    if (auto text = store.GetString("gamedata:01:variables:local:0"))
        generation = Platform::Json::parse(*text)["value"].get<int>() + 1;
    if (write(readyFd, "r", 1) != 1) _exit(3);
    for (;; ++generation) {
        for (SavedCounter* c : counters) c->value = generation;
        const auto start = std::chrono::steady_clock::now();
        shared.inSave = 1;
        SaveLoadManager::Instance()->Save(1);
        shared.inSave = 0;
        shared.lastSaveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        shared.saves = shared.saves + 1;
    }
}

// The one generation every record of profile 1 holds: 0 when nothing was
// ever committed, -1 (with a failure) for a mixture or a missing piece.
int ReadBack(const std::string& path) {
    Platform::KeyValueStore store(path);
    // Opening no longer reads every page; a kill must leave none damaged.
    EXPECT_EQ(store.Check(), std::vector<std::string>{"ok"});
    const auto table = store.GetString("gamedata:profiles");
    const auto keyList = store.GetString("gamedata:01:key-references");
    if (!table) {
        EXPECT_FALSE(keyList.has_value()) << "a key list without the table";
        EXPECT_EQ(store.KeysWithPrefix("gamedata:01:").size(), 0u) << "records without the table";
        return 0;
    }
    EXPECT_EQ(Platform::Json::parse(*table)["keys"], Platform::Json::array({1}));
    if (!keyList) {
        ADD_FAILURE() << "the table without the key list";
        return -1;
    }
    const auto keys = Platform::Json::parse(*keyList)["keys"];
    // The records, the scene record and the global variables.
    EXPECT_EQ(keys.size(), static_cast<size_t>(RECORDS + 2));
    int generation = -1;
    for (int i = 0; i < RECORDS; ++i) {
        const std::string key = "gamedata:01:variables:local:" + std::to_string(i);
        const auto text = store.GetString(key);
        if (!text) {
            ADD_FAILURE() << key << " is missing";
            return -1;
        }
        const int value = Platform::Json::parse(*text)["value"].get<int>();
        if (generation == -1) generation = value;
        if (value != generation) {
            ADD_FAILURE() << key << " holds generation " << value << ", the first record " << generation;
            return -1;
        }
    }
    return generation;
}

TEST(SaveCrashTest, AProfileKilledMidSaveReadsBackAsOneSavedState) {
    const ScratchDir dir("loomwork-crash");
    const std::string path = dir.File("store.db");

    auto* shared =
        static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(shared, MAP_FAILED);
    Platform::Random random(2024);
    int midSave = 0;
    int last = 0;
    int states = 0;
    double saveMs = 200;
    for (int round = 0; round < KILLS; ++round) {
        new (shared) Shared{};
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            SaveForever(path, ready[1], *shared);
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the child did not start";
        close(ready[0]);
        // Anywhere from before the first save to a few saves in.
        const int delayMs = random.Range(0, static_cast<int>(saveMs * 3) + 1);
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";
        if (shared->lastSaveMs > 0) saveMs = shared->lastSaveMs;
        midSave += shared->inSave;

        const int generation = ReadBack(path);
        ASSERT_GE(generation, 0) << "round " << round;
        EXPECT_GE(generation, last) << "an older state came back in round " << round;
        if (generation != last) ++states;
        last = generation;
    }
    munmap(shared, sizeof(Shared));
    std::cout << "crash test: " << KILLS << " kills of a " << RECORDS << "-record save, " << midSave
              << " inside a save; every read-back whole; " << states << " distinct saved states, last generation "
              << last << ", one save " << saveMs << " ms\n";
    RecordProperty("midSave", midSave);
}

}  // namespace
}  // namespace Loomwork::Testing
