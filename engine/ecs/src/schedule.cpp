/*
 * Flattens nested system configurations into one list, works out a run order that meets their
 * constraints, and runs the systems in it. Systems are known by their index in systems_, which
 * chain edges, set members, graph edges and order_ all use. Adding systems or configuring a set
 * clears built_, so the next run rebuilds before it runs anything. The build resolves set labels
 * to member systems, turns constraints into edges and sorts them. It stores order_ only on
 * success; a failure returns a message and leaves the earlier order in place.
 */
#include <engine/ecs/schedule.hpp>

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

namespace engine::ecs {

void Schedule::add(SystemConfigs configs) {
    add_configs(configs, {}, {}, {});
    built_ = false;
}

// Walks the tree of configurations and returns the indices of the systems added below this node.
// The label lists are taken by value because each level appends its own labels to what it
// inherited, and siblings must not see each other's.
std::vector<std::size_t> Schedule::add_configs(SystemConfigs& configs, std::vector<SetLabel> sets,
                                               std::vector<SetLabel> before,
                                               std::vector<SetLabel> after) {
    sets.insert(sets.end(), configs.in_sets_.begin(), configs.in_sets_.end());
    before.insert(before.end(), configs.before_.begin(), configs.before_.end());
    after.insert(after.end(), configs.after_.begin(), configs.after_.end());
    if (configs.system_) {
        systems_.push_back(
            {std::move(configs.system_), std::move(sets), std::move(before), std::move(after)});
        return {systems_.size() - 1};
    }
    std::vector<std::size_t> all;
    std::vector<std::size_t> previous;
    for (SystemConfigs& member : configs.members_) {
        std::vector<std::size_t> added = add_configs(member, sets, before, after);
        // Links each system of one member to each system of the next. Chaining a, (b, c), d as
        // indices 0 to 3 records 0-1, 0-2, 1-3 and 2-3, while b and c stay unordered between
        // themselves.
        if (configs.chained_) {
            for (std::size_t from : previous) {
                for (std::size_t to : added) {
                    chain_edges_.emplace_back(from, to);
                }
            }
            // A member that adds no systems leaves previous alone, so the chain still joins the
            // members on either side of it.
            if (!added.empty()) {
                previous = added;
            }
        }
        all.insert(all.end(), added.begin(), added.end());
    }
    return all;
}

// Appends even when the set was configured before; build takes the constraints and parents of all
// entries for a label together.
void Schedule::configure(SetConfigs configs) {
    sets_.push_back({configs.set_, std::move(configs.parents_), std::move(configs.before_),
                     std::move(configs.after_)});
    built_ = false;
}

std::expected<void, std::string> Schedule::build() {
    const std::size_t n = systems_.size();
    std::unordered_map<TypeId, std::vector<SetLabel>> parents;
    // A set counts as known if a system is in it, if it was configured, or if it is named as a
    // parent. A known set without members is legal and gives no edges, while an unknown one fails
    // the build instead of silently losing a constraint.
    std::unordered_set<TypeId> known;
    for (const Node& node : systems_) {
        for (const SetLabel& s : node.sets) {
            known.insert(s.id);
        }
    }
    for (const SetNode& set : sets_) {
        known.insert(set.label.id);
        for (const SetLabel& parent : set.parents) {
            known.insert(parent.id);
            parents[set.label.id].push_back(parent);
        }
    }
    for (const Node& node : systems_) {
        for (const auto* list : {&node.before, &node.after}) {
            for (const SetLabel& s : *list) {
                if (!known.contains(s.id)) {
                    return std::unexpected(fmt::format(
                        "schedule {}: system {} is ordered {} unknown set {}", name_,
                        node.system->name(), list == &node.before ? "before" : "after", s.name));
                }
            }
        }
    }
    for (const SetNode& set : sets_) {
        for (const auto* list : {&set.before, &set.after}) {
            for (const SetLabel& s : *list) {
                if (!known.contains(s.id)) {
                    return std::unexpected(fmt::format(
                        "schedule {}: set {} is ordered {} unknown set {}", name_, set.label.name,
                        list == &set.before ? "before" : "after", s.name));
                }
            }
        }
    }

    // Every set a system belongs to, directly or through parent sets.
    std::unordered_map<TypeId, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < n; ++i) {
        // Keeps a system from being listed twice in a set reached through two parents, and ends
        // the walk if parent sets form a loop.
        std::unordered_set<TypeId> seen;
        std::vector<SetLabel> stack = systems_[i].sets;
        while (!stack.empty()) {
            SetLabel s = stack.back();
            stack.pop_back();
            if (!seen.insert(s.id).second) {
                continue;
            }
            members[s.id].push_back(i);
            if (auto it = parents.find(s.id); it != parents.end()) {
                stack.insert(stack.end(), it->second.begin(), it->second.end());
            }
        }
    }
    auto members_of = [&](const SetLabel& s) -> const std::vector<std::size_t>& {
        // Static so that the returned reference outlives the call.
        static const std::vector<std::size_t> none;
        auto it = members.find(s.id);
        return it == members.end() ? none : it->second;
    };

    std::vector<std::vector<std::size_t>> next(n);
    std::vector<std::vector<std::size_t>> prev(n);
    std::string self_error;
    auto edge = [&](std::size_t from, std::size_t to, const SetLabel* via) {
        // A self edge would leave the system waiting on itself and show up later as a cycle, so it
        // gets its own message, and the first one found is reported. Only set constraints can get
        // here: chain edges join different indices, which is why via may be null for them.
        if (from == to) {
            if (self_error.empty()) {
                self_error = fmt::format(
                    "schedule {}: system {} is ordered against set {}, "
                    "which contains it",
                    name_, systems_[from].system->name(), via->name);
            }
            return;
        }
        next[from].push_back(to);
        prev[to].push_back(from);
    };
    for (auto [from, to] : chain_edges_) {
        edge(from, to, nullptr);
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (const SetLabel& s : systems_[i].before) {
            for (std::size_t m : members_of(s)) {
                edge(i, m, &s);
            }
        }
        for (const SetLabel& s : systems_[i].after) {
            for (std::size_t m : members_of(s)) {
                edge(m, i, &s);
            }
        }
    }
    // Orders every member of one set against every member of the other, so a system that is in
    // both sets ends up in the self edge case.
    for (const SetNode& set : sets_) {
        for (const SetLabel& s : set.before) {
            for (std::size_t a : members_of(set.label)) {
                for (std::size_t b : members_of(s)) {
                    edge(a, b, &s);
                }
            }
        }
        for (const SetLabel& s : set.after) {
            for (std::size_t a : members_of(set.label)) {
                for (std::size_t b : members_of(s)) {
                    edge(b, a, &s);
                }
            }
        }
    }
    if (!self_error.empty()) {
        return std::unexpected(self_error);
    }

    // Kahn's algorithm, always taking the earliest declared system that is free to run, so that
    // declared order decides wherever no constraint does.
    std::vector<std::size_t> indegree(n);
    // The same pair may be linked more than once. That does no harm, since prev and next hold
    // equally many copies and the count still comes down to zero.
    for (std::size_t i = 0; i < n; ++i) {
        indegree[i] = prev[i].size();
    }
    // std::greater turns this into a min-heap, so the lowest index comes out first. With three
    // systems and the single edge 2 to 0, the order is 1, 2, 0.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i) {
        if (indegree[i] == 0) {
            ready.push(i);
        }
    }
    std::vector<std::size_t> order;
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        order.push_back(i);
        for (std::size_t to : next[i]) {
            if (--indegree[to] == 0) {
                ready.push(to);
            }
        }
    }
    if (order.size() != n) {
        // Every system left has a predecessor that is also left: walk back until one repeats.
        std::size_t start = 0;
        // A count above zero marks a system that was not placed. At least one exists here because
        // order is shorter than n.
        while (indegree[start] == 0) {
            ++start;
        }
        std::vector<std::size_t> path;
        // The value n means not visited yet, as real positions are below n.
        std::vector<std::size_t> position(n, n);
        std::size_t v = start;
        while (position[v] == n) {
            position[v] = path.size();
            path.push_back(v);
            for (std::size_t p : prev[v]) {
                if (indegree[p] > 0) {
                    v = p;
                    break;
                }
            }
        }
        // The walk may start outside the cycle, so what comes before the repeated system is cut
        // off. A path 0, 3, 5 that comes back to 3 has position[3] = 1 and leaves 3, 5.
        std::vector<std::size_t> cycle(path.begin() + static_cast<std::ptrdiff_t>(position[v]),
                                       path.end());
        // The path was followed through predecessors, so it is turned round to read in running
        // order.
        std::reverse(cycle.begin(), cycle.end());
        // Told from the earliest declared system, so the text does not depend on the search.
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
        std::string text;
        for (std::size_t i : cycle) {
            text += fmt::format("{} -> ", systems_[i].system->name());
        }
        text += systems_[cycle.front()].system->name();
        return std::unexpected(
            fmt::format("schedule {}: systems are ordered in a cycle: {}", name_, text));
    }
    order_ = std::move(order);
    built_ = true;
    return {};
}

std::expected<void, std::string> Schedule::run(World& world) {
    // A failed build runs no system and leaves built_ false, so the next call tries again.
    if (!built_) {
        if (auto built = build(); !built) {
            return built;
        }
    }
    for (std::size_t i : order_) {
        systems_[i].system->run(world);
    }
    return {};
}

void Schedule::check_change_ticks(Tick now) {
    // Goes through systems_ and not order_, so systems added since the last build are covered too.
    for (Node& node : systems_) {
        node.system->check_change_ticks(now);
    }
}

std::vector<std::string_view> Schedule::order() const {
    std::vector<std::string_view> names;
    for (std::size_t i : order_) {
        names.push_back(systems_[i].system->name());
    }
    return names;
}

}  // namespace engine::ecs
