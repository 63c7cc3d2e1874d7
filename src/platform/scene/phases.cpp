/*
 * Collects new phase entries in a pending list and later merges them into the per-phase lists, so
 * that adding an entry never alters a list that is being walked.
 */
#include "platform/scene/phases.hpp"

#include <algorithm>

namespace Loomwork::Platform {

namespace {
// The runtime's own work in each phase, at order 0; empty where it has none.
constexpr const char* RUNTIME_WORK[PHASE_COUNT] = {
    // clang-format off
    "(time)",     "(scene operations)", "(Start)",  "",        "(FixedUpdate)", "",        "(contact messages)",
    "(Update)",   "(routines)",         "",         "(LateUpdate)", "",         "(destroys)",
    // clang-format on
};
}  // namespace

void PhaseTable::Add(Phase phase, int order, std::string name, std::function<void()> run) {
    pending.emplace_back(phase, Entry{order, std::move(name), std::move(run)});
}

void PhaseTable::CommitPending() {
    for (auto& [phase, entry] : pending) {
        std::vector<Entry>& list = entries[static_cast<size_t>(phase)];
        // upper_bound gives the position after the entries of equal order, which keeps them in the
        // order they were added: with orders -1, 0, 5 in the list, a new 0 goes in at index 2,
        // behind the old 0.
        const auto at = std::upper_bound(list.begin(), list.end(), entry.order,
                                         [](int order, const Entry& e) { return order < e.order; });
        list.insert(at, std::move(entry));
    }
    pending.clear();
}

std::vector<std::string> PhaseTable::Describe() const {
    std::vector<std::string> out;
    for (size_t p = 0; p < PHASE_COUNT; ++p) {
        std::vector<std::string> names;
        const std::vector<Entry>& list = entries[p];
        size_t i = 0;
        // Stops at the first entry of order 0 or above and keeps `i`, so the runtime's work lands
        // between the two groups and the second loop carries on from there.
        for (; i < list.size() && list[i].order < 0; ++i) names.push_back(list[i].name);
        if (*RUNTIME_WORK[p]) names.emplace_back(RUNTIME_WORK[p]);
        for (; i < list.size(); ++i) names.push_back(list[i].name);
        std::string line = EnumName(static_cast<Phase>(p)) + ":";
        for (size_t n = 0; n < names.size(); ++n) line += (n ? ", " : " ") + names[n];
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace Loomwork::Platform
