#pragma once
// Schedules: ordered lists of systems. Systems run one after another on the calling thread, in
// the order they were added, except where chain, before or after ask for another order.
// Sets are labels given by empty types (struct WorldReceiveSet {}); systems and sets can be
// ordered against sets. build() sorts once and reports cycles and unknown sets as errors.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <engine/ecs/system.hpp>
#include <engine/ecs/type_id.hpp>

namespace engine::ecs {

struct SetLabel {
    TypeId id;
    std::string_view name;

    template <class S>
    static SetLabel of() {
        return {type_id<S>(), short_type_name<S>()};
    }
    friend bool operator==(const SetLabel& a, const SetLabel& b) { return a.id == b.id; }
};

// Where and how systems go: a single system or a group of them, with set memberships and order
// constraints that apply to every system inside.
class SystemConfigs {
  public:
    explicit SystemConfigs(std::unique_ptr<System> system) : system_(std::move(system)) {}
    SystemConfigs(std::vector<SystemConfigs> members, bool chained)
        : members_(std::move(members)), chained_(chained) {}

    template <class S>
    SystemConfigs in_set() && {
        in_sets_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }
    template <class S>
    SystemConfigs before() && {
        before_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }
    template <class S>
    SystemConfigs after() && {
        after_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }
    // Orders the members one after another.
    SystemConfigs chain() && {
        chained_ = true;
        return std::move(*this);
    }

  private:
    friend class Schedule;
    std::unique_ptr<System> system_;
    std::vector<SystemConfigs> members_;
    bool chained_ = false;
    std::vector<SetLabel> in_sets_;
    std::vector<SetLabel> before_;
    std::vector<SetLabel> after_;
};

class SetConfigs {
  public:
    explicit SetConfigs(SetLabel set) : set_(set) {}
    template <class S>
    SetConfigs in_set() && {
        parents_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }
    template <class S>
    SetConfigs before() && {
        before_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }
    template <class S>
    SetConfigs after() && {
        after_.push_back(SetLabel::of<S>());
        return std::move(*this);
    }

  private:
    friend class Schedule;
    SetLabel set_;
    std::vector<SetLabel> parents_;
    std::vector<SetLabel> before_;
    std::vector<SetLabel> after_;
};

template <class S>
SetConfigs set() {
    return SetConfigs(SetLabel::of<S>());
}

namespace detail {
template <class T>
SystemConfigs into_configs(T&& item) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, SystemConfigs>) {
        return std::move(item);
    } else {
        return SystemConfigs(make_system(std::forward<T>(item)));
    }
}
}  // namespace detail

// A system with a readable name for traces and errors.
template <class F>
SystemConfigs system(std::string name, F f) {
    return SystemConfigs(make_system(std::move(f), std::move(name)));
}
// A named function: system<&npc::receive>() is called "npc::receive".
template <auto F>
SystemConfigs system() {
    return SystemConfigs(make_system(F, std::string(detail::function_name<F>())));
}
// Members run in the given order.
template <class... T>
SystemConfigs chain(T&&... items) {
    std::vector<SystemConfigs> members;
    (members.push_back(detail::into_configs(std::forward<T>(items))), ...);
    return SystemConfigs(std::move(members), true);
}
// Members share constraints but keep only their declared order.
template <class... T>
SystemConfigs group(T&&... items) {
    std::vector<SystemConfigs> members;
    (members.push_back(detail::into_configs(std::forward<T>(items))), ...);
    return SystemConfigs(std::move(members), false);
}

class Schedule {
  public:
    explicit Schedule(std::string name) : name_(std::move(name)) {}
    Schedule(Schedule&&) = default;
    Schedule& operator=(Schedule&&) = default;

    const std::string& name() const { return name_; }
    void add(SystemConfigs configs);
    void configure(SetConfigs configs);

    // Sorts the systems; an error names the cycle or the unknown set.
    std::expected<void, std::string> build();
    // Runs every system once in order (builds first if needed; a build error is returned).
    std::expected<void, std::string> run(World& world);
    // Clamps each system's last run (World::check_change_ticks).
    void check_change_ticks(Tick now);

    // System names in execution order (after build).
    std::vector<std::string_view> order() const;
    std::size_t size() const { return systems_.size(); }

  private:
    struct Node {
        std::unique_ptr<System> system;
        std::vector<SetLabel> sets;
        std::vector<SetLabel> before;
        std::vector<SetLabel> after;
    };
    struct SetNode {
        SetLabel label;
        std::vector<SetLabel> parents;
        std::vector<SetLabel> before;
        std::vector<SetLabel> after;
    };

    std::vector<std::size_t> add_configs(SystemConfigs& configs, std::vector<SetLabel> sets,
                                         std::vector<SetLabel> before, std::vector<SetLabel> after);

    std::string name_;
    std::vector<Node> systems_;
    std::vector<SetNode> sets_;
    std::vector<std::pair<std::size_t, std::size_t>> chain_edges_;
    std::vector<std::size_t> order_;
    bool built_ = false;
};

}  // namespace engine::ecs
