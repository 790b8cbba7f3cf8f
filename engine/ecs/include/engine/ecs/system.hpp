#pragma once
// Systems: plain callables whose parameters say what they use. Parameters are taken by value:
//   Res<T>, ResMut<T>, std::optional<Res<T>>, std::optional<ResMut<T>>, Query<...>, Local<T>,
//   Commands, MessageReader<T>, MessageWriter<T>, World& (exclusive access), and Trigger<E> as
//   the first parameter of an observer.
// Each parameter type has a SystemParam specialisation: its per-system State, a check that it
// can be fetched, the fetch itself, and the deferred work applied after the run.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

#include <engine/ecs/local.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/resource.hpp>
#include <engine/ecs/system_base.hpp>
#include <engine/ecs/trigger.hpp>
#include <engine/ecs/type_id.hpp>
#include <engine/ecs/world.hpp>
#include <engine/log/log.hpp>

namespace engine::ecs {

struct RunContext {
    World* world;
    Tick last_run;
    Tick this_run;
    const TriggerContext* trigger;
};

template <class P>
struct SystemParam;

// Parameters without state or deferred work derive from this.
struct StatelessParam {
    struct State {};
    static State init(World&) { return {}; }
    static std::optional<std::string> problem(State&, World&) { return std::nullopt; }
    static void apply(State&, World&) {}
};

template <class T>
struct SystemParam<Res<T>> : StatelessParam {
    static std::optional<std::string> problem(State&, World& world) {
        if (world.contains_resource<T>()) {
            return std::nullopt;
        }
        return missing_resource_message(type_name<T>());
    }
    static Res<T> get(State&, const RunContext& ctx) {
        return Res<T>(ctx.world->find_resource<T>(), ctx.world->resource_ticks(type_id<T>()),
                      ctx.last_run, ctx.this_run);
    }
};

template <class T>
struct SystemParam<ResMut<T>> : StatelessParam {
    static std::optional<std::string> problem(State& s, World& world) {
        return SystemParam<Res<T>>::problem(s, world);
    }
    static ResMut<T> get(State&, const RunContext& ctx) {
        return ResMut<T>(ctx.world->find_resource<T>(), ctx.world->resource_ticks(type_id<T>()),
                         ctx.last_run, ctx.this_run);
    }
};

template <class R>
struct SystemParam<std::optional<R>> : StatelessParam {
    static std::optional<R> get(State& s, const RunContext& ctx) {
        if (SystemParam<R>::problem(s, *ctx.world)) {
            return std::nullopt;
        }
        return SystemParam<R>::get(s, ctx);
    }
};

template <class... Ts>
struct SystemParam<Query<Ts...>> : StatelessParam {
    static Query<Ts...> get(State&, const RunContext& ctx) {
        return Query<Ts...>(*ctx.world, ctx.last_run, ctx.this_run);
    }
};

template <class T>
struct SystemParam<Local<T>> {
    using State = T;
    static State init(World&) { return T{}; }
    static std::optional<std::string> problem(State&, World&) { return std::nullopt; }
    static Local<T> get(State& s, const RunContext&) { return Local<T>(&s); }
    static void apply(State&, World&) {}
};

template <>
struct SystemParam<World> : StatelessParam {
    static World& get(State&, const RunContext& ctx) { return *ctx.world; }
};

template <class E>
struct SystemParam<Trigger<E>> : StatelessParam {
    static Trigger<E> get(State&, const RunContext& ctx) {
        return Trigger<E>(static_cast<const E*>(ctx.trigger->event), ctx.trigger->target);
    }
};

namespace detail {

template <class... A>
struct ArgList {};

template <class F>
struct CallableArgs : CallableArgs<decltype(&F::operator())> {};
template <class R, class... A>
struct CallableArgs<R (*)(A...)> {
    using Args = ArgList<A...>;
};
template <class R, class... A>
struct CallableArgs<R(A...)> {
    using Args = ArgList<A...>;
};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...) const> {
    using Args = ArgList<A...>;
};
template <class C, class R, class... A>
struct CallableArgs<R (C::*)(A...)> {
    using Args = ArgList<A...>;
};

template <class T>
using Param = SystemParam<std::remove_cvref_t<T>>;

template <class F, class Args>
class FunctionSystem;

template <class F, class... A>
class FunctionSystem<F, ArgList<A...>> final : public System {
  public:
    FunctionSystem(F f, std::string name) : f_(std::move(f)), name_(std::move(name)) {}

    std::string_view name() const override { return name_; }

    void run(World& world, const TriggerContext* trigger) override {
        if (!states_) {
            states_.emplace(Param<A>::init(world)...);
            // A first run sees everything still remembered, however long the world has run.
            last_run_ = oldest_tick(world.change_tick());
        }
        if (std::optional<std::string> problem = find_problem(world, trigger)) {
            // Reported once; the system stays in its schedule and runs once it can.
            if (!reported_) {
                log::warn("engine::ecs", "system {} did not run: {}", name_, *problem);
                reported_ = true;
            }
            return;
        }
        RunContext ctx{&world, last_run_, world.increment_change_tick(), trigger};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            f_(Param<A>::get(std::get<I>(*states_), ctx)...);
            last_run_ = ctx.this_run;
            (Param<A>::apply(std::get<I>(*states_), world), ...);
        }
        (std::index_sequence_for<A...>{});
        world.flush_reserved();
        world.settle_groups();
    }
    void check_change_ticks(Tick now) override { clamp_tick(last_run_, now); }

  private:
    std::optional<std::string> find_problem(World& world, const TriggerContext* trigger) {
        std::optional<std::string> problem;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((problem = problem ? problem : Param<A>::problem(std::get<I>(*states_), world)), ...);
        }
        (std::index_sequence_for<A...>{});
        if (!problem && trigger == nullptr && (is_trigger<std::remove_cvref_t<A>>::value || ...)) {
            problem = "a Trigger parameter is only available to observers";
        }
        return problem;
    }
    template <class T>
    struct is_trigger : std::false_type {};
    template <class E>
    struct is_trigger<Trigger<E>> : std::true_type {};

    F f_;
    std::string name_;
    std::optional<std::tuple<typename Param<A>::State...>> states_;
    Tick last_run_ = 0;
    bool reported_ = false;
};

template <class Args>
struct TriggerEvent;
template <class First, class... Rest>
struct TriggerEvent<ArgList<First, Rest...>> {
    using Type = void;
};
template <class E, class... Rest>
struct TriggerEvent<ArgList<Trigger<E>, Rest...>> {
    using Type = E;
};

template <auto F>
constexpr std::string_view function_name() {
    return cut_name(__PRETTY_FUNCTION__);
}

}  // namespace detail

// Wraps a callable into a system; the name is used in diagnostics and ordering errors.
template <class F>
std::unique_ptr<System> make_system(F f, std::string name) {
    using Fn = std::decay_t<F>;
    return std::make_unique<detail::FunctionSystem<Fn, typename detail::CallableArgs<Fn>::Args>>(
        std::move(f), std::move(name));
}
template <class F>
std::unique_ptr<System> make_system(F f) {
    return make_system(std::move(f), std::string(type_name<F>()));
}

// The event type an observer callable listens to (its first parameter is Trigger<E>).
template <class F>
using ObservedEvent =
    typename detail::TriggerEvent<typename detail::CallableArgs<std::decay_t<F>>::Args>::Type;

// Registers an observer: global when `target` is the placeholder, else on that entity only.
template <class F>
ObserverId add_observer(World& world, F f, Entity target = Entity::placeholder()) {
    using E = ObservedEvent<F>;
    static_assert(!std::is_void_v<E>, "an observer's first parameter is Trigger<Event>");
    return world.add_observer(type_id<E>(), target,
                              std::shared_ptr<System>(make_system(std::move(f))));
}

}  // namespace engine::ecs
