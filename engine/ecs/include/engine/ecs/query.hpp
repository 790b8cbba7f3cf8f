#pragma once
// Queries: iterate the entities that have a set of components, filtered by With, Without,
// Added and Changed.
//
//   Query<Entity, const Transform&, Velocity&, Without<Frozen>> q
//   for (auto [e, transform, velocity] : q) { velocity->y -= 9.81f; }
//
// Terms: Entity; const C& (shared); C& (yields Mut<C>, which marks the value changed when it is
// written through); Maybe<const C&> (const C*, null when absent); Maybe<C&> (a null or live
// Mut<C>); Has<C> (bool). Filters: With<C>, Without<C>, Added<C>, Changed<C>, Or<filters...>;
// Added and Changed compare with the time the owning system last ran.
// Items are references into the storages: an exclusive system that inserts, removes or despawns
// while it iterates must collect the entities first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <engine/ecs/entity.hpp>
#include <engine/ecs/storage.hpp>
#include <engine/ecs/tick.hpp>
#include <engine/ecs/world.hpp>

// The per-entity steps of iteration are small but sit behind several template layers; without
// this GCC leaves them out of line and a loop costs several times more.
#if defined(__GNUC__)
#define ENGINE_ECS_INLINE [[gnu::always_inline]] inline
#else
#define ENGINE_ECS_INLINE inline
#endif

namespace engine::ecs {

template <class C>
struct With {};
template <class C>
struct Without {};
template <class C>
struct Added {};
template <class C>
struct Changed {};
template <class T>
struct Maybe {};
template <class C>
struct Has {};
// Matches when any of the filters matches, e.g. Or<Changed<A>, Added<B>>.
template <class... Filters>
struct Or {};

namespace detail {

constexpr std::uint32_t npos = StorageBase::npos;

struct Ticks {
    Tick last_run;
    Tick this_run;
};

// Each term: State (built from the world), whether it can drive iteration, probe (does the
// entity match; which dense slot), and fetch (the item handed to the loop body).
template <class T>
struct Term;

template <>
struct Term<Entity> {
    static constexpr bool is_filter = false;
    using State = std::nullptr_t;
    using Item = Entity;
    static State init(World&) { return nullptr; }
    static StorageBase* driver(State) { return nullptr; }
    static bool probe(State, std::uint32_t, std::uint32_t&, Ticks) { return true; }
    static std::tuple<Item> fetch(State, Entity e, std::uint32_t, Ticks) { return {e}; }
};

template <class C>
struct ComponentState {
    using State = SparseSet<C>*;
    static State init(World& world) { return &world.template storage<C>(); }
    static StorageBase* driver(State s) { return s; }
    static bool present(State s, std::uint32_t index, std::uint32_t& dense) {
        dense = s->dense_index(index);
        return dense != npos;
    }
};

template <class C>
struct Term<const C&> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = const C&;
    using typename ComponentState<C>::State;
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        return ComponentState<C>::present(s, index, dense);
    }
    static std::tuple<Item> fetch(State s, Entity, std::uint32_t dense, Ticks) {
        return std::tuple<Item>(s->value_at(dense));
    }
};

template <class C>
struct Term<C&> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = Mut<C>;
    using typename ComponentState<C>::State;
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        return ComponentState<C>::present(s, index, dense);
    }
    static std::tuple<Item> fetch(State s, Entity, std::uint32_t dense, Ticks t) {
        return {Mut<C>(&s->value_at(dense), &s->ticks_at(dense), t.last_run, t.this_run)};
    }
};

template <class C>
struct Term<Maybe<const C&>> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = const C*;
    using typename ComponentState<C>::State;
    static StorageBase* driver(State) { return nullptr; }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        dense = s->dense_index(index);
        return true;
    }
    static std::tuple<Item> fetch(State s, Entity, std::uint32_t dense, Ticks) {
        return {dense == npos ? nullptr : &s->value_at(dense)};
    }
};

template <class C>
struct Term<Maybe<C&>> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = Mut<C>;
    using typename ComponentState<C>::State;
    static StorageBase* driver(State) { return nullptr; }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        dense = s->dense_index(index);
        return true;
    }
    static std::tuple<Item> fetch(State s, Entity, std::uint32_t dense, Ticks t) {
        if (dense == npos) {
            return {Mut<C>()};
        }
        return {Mut<C>(&s->value_at(dense), &s->ticks_at(dense), t.last_run, t.this_run)};
    }
};

template <class C>
struct Term<Has<C>> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = bool;
    using typename ComponentState<C>::State;
    static StorageBase* driver(State) { return nullptr; }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        dense = s->dense_index(index);
        return true;
    }
    static std::tuple<Item> fetch(State, Entity, std::uint32_t dense, Ticks) {
        return {dense != npos};
    }
};

template <class C>
struct Term<With<C>> : ComponentState<C> {
    static constexpr bool is_filter = true;
    using typename ComponentState<C>::State;
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        return ComponentState<C>::present(s, index, dense);
    }
    static std::tuple<> fetch(State, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class C>
struct Term<Without<C>> : ComponentState<C> {
    static constexpr bool is_filter = true;
    using typename ComponentState<C>::State;
    static StorageBase* driver(State) { return nullptr; }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        return !ComponentState<C>::present(s, index, dense);
    }
    static std::tuple<> fetch(State, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class C>
struct Term<Added<C>> : ComponentState<C> {
    static constexpr bool is_filter = true;
    using typename ComponentState<C>::State;
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks t) {
        return ComponentState<C>::present(s, index, dense) &&
               is_newer(s->ticks_at(dense).added, t.last_run, t.this_run);
    }
    static std::tuple<> fetch(State, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class C>
struct Term<Changed<C>> : ComponentState<C> {
    static constexpr bool is_filter = true;
    using typename ComponentState<C>::State;
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks t) {
        return ComponentState<C>::present(s, index, dense) &&
               is_newer(s->ticks_at(dense).changed, t.last_run, t.this_run);
    }
    static std::tuple<> fetch(State, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class... Fs>
struct Term<Or<Fs...>> {
    static_assert((Term<Fs>::is_filter && ...), "Or takes filters");
    static constexpr bool is_filter = true;
    using State = std::tuple<typename Term<Fs>::State...>;
    static State init(World& world) { return State(Term<Fs>::init(world)...); }
    static StorageBase* driver(const State&) { return nullptr; }
    static bool probe(const State& s, std::uint32_t index, std::uint32_t&, Ticks t) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::uint32_t unused = 0;
            return (Term<Fs>::probe(std::get<I>(s), index, unused, t) || ...);
        }
        (std::index_sequence_for<Fs...>{});
    }
    static std::tuple<> fetch(const State&, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class T>
struct is_mut : std::false_type {};
template <class C>
struct is_mut<Mut<C>> : std::true_type {};

}  // namespace detail

template <class... Ts>
class Query {
    static constexpr std::size_t term_count = sizeof...(Ts);
    using Items = decltype(std::tuple_cat(std::declval<decltype(detail::Term<Ts>::fetch(
                                              std::declval<typename detail::Term<Ts>::State>(),
                                              Entity{}, 0u, detail::Ticks{}))>()...));
    static constexpr std::size_t item_count = std::tuple_size_v<Items>;
    static_assert(item_count > 0, "a query needs at least one term that yields an item");
    using Dense = std::array<std::uint32_t, term_count>;

  public:
    // One item per matching entity: the term's own item when there is one term, else a tuple.
    using Item = std::conditional_t<item_count == 1, std::tuple_element_t<0, Items>, Items>;

    // Outside systems, a query sees every change (last run 0) and writes at the current tick.
    explicit Query(World& world) : Query(world, 0, world.change_tick()) {}
    Query(World& world, Tick last_run, Tick this_run)
        : world_(&world), states_(detail::Term<Ts>::init(world)...), ticks_{last_run, this_run} {
        choose_driver();
    }

    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = std::remove_cvref_t<Item>;
        using reference = Item;
        using pointer = void;
        iterator() = default;
        iterator(const Query* query, std::uint32_t pos) : query_(query), pos_(pos) { settle(); }
        ENGINE_ECS_INLINE Item operator*() const { return query_->fetch_all(current_, dense_); }
        Entity entity() const { return current_; }
        ENGINE_ECS_INLINE iterator& operator++() {
            ++pos_;
            settle();
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.pos_ == b.pos_; }

      private:
        ENGINE_ECS_INLINE void settle() {
            while (pos_ < query_->extent()) {
                current_ = query_->entity_at(pos_);
                if (!current_.is_placeholder() && query_->probe_all(current_.index, dense_)) {
                    return;
                }
                ++pos_;
            }
            pos_ = end_pos;
        }
        static constexpr std::uint32_t end_pos = detail::npos;
        const Query* query_ = nullptr;
        std::uint32_t pos_ = end_pos;
        Entity current_;
        Dense dense_{};
    };

    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(); }

    bool contains(Entity e) const {
        Dense dense{};
        return world_->contains(e) && probe_all(e.index, dense);
    }
    // The item of one entity: a pointer for a shared component, a Mut (null when absent) for a
    // mutable one, std::optional otherwise.
    auto get(Entity e) const {
        Dense dense{};
        bool ok = world_->contains(e) && probe_all(e.index, dense);
        if constexpr (std::is_reference_v<Item>) {
            return ok ? &fetch_all(e, dense) : static_cast<std::remove_reference_t<Item>*>(nullptr);
        } else if constexpr (detail::is_mut<Item>::value && item_count == 1) {
            return ok ? fetch_all(e, dense) : Item();
        } else {
            return ok ? std::optional<Item>(fetch_all(e, dense)) : std::optional<Item>();
        }
    }
    // The match when there is exactly one, in the same form as get.
    auto single() const {
        auto it = begin();
        Entity only = Entity::placeholder();
        if (it != end()) {
            only = it.entity();
            if (++it != end()) {
                only = Entity::placeholder();
            }
        }
        return get(only);
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (auto it = begin(); it != end(); ++it) {
            ++n;
        }
        return n;
    }
    bool empty() const { return begin() == end(); }

  private:
    friend class iterator;

    void choose_driver() {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (consider(detail::Term<Ts>::driver(std::get<I>(states_))), ...);
        }
        (std::index_sequence_for<Ts...>{});
    }
    void consider(StorageBase* candidate) {
        if (candidate != nullptr && (driver_ == nullptr || candidate->size() < driver_->size())) {
            driver_ = candidate;
        }
    }
    std::uint32_t extent() const {
        return driver_ != nullptr ? static_cast<std::uint32_t>(driver_->size())
                                  : world_->slot_count();
    }
    Entity entity_at(std::uint32_t pos) const {
        return driver_ != nullptr ? driver_->entities()[pos] : world_->entity_in_slot(pos);
    }
    ENGINE_ECS_INLINE bool probe_all(std::uint32_t index, Dense& dense) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (detail::Term<Ts>::probe(std::get<I>(states_), index, dense[I], ticks_) && ...);
        }
        (std::index_sequence_for<Ts...>{});
    }
    ENGINE_ECS_INLINE Item fetch_all(Entity e, const Dense& dense) const {
        auto items = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple_cat(
                detail::Term<Ts>::fetch(std::get<I>(states_), e, dense[I], ticks_)...);
        }
        (std::index_sequence_for<Ts...>{});
        if constexpr (item_count == 1) {
            return std::get<0>(std::move(items));
        } else {
            return items;
        }
    }

    World* world_;
    std::tuple<typename detail::Term<Ts>::State...> states_;
    detail::Ticks ticks_;
    StorageBase* driver_ = nullptr;
};

}  // namespace engine::ecs
