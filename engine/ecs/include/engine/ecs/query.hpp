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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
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
    static constexpr bool checks_ticks = false;
    using State = std::nullptr_t;
    using Item = Entity;
    static constexpr bool walkable = true;
    struct Cursor {};
    static Cursor cursor(State) { return {}; }
    static Cursor seek(Cursor, std::size_t) { return {}; }
    static void step(Cursor&) {}
    static bool at_cursor(Cursor, Ticks) { return true; }
    static std::tuple<Item> fetch_at(Cursor, Entity e, Ticks) { return {e}; }
    static State init(World&) { return nullptr; }
    static StorageBase* driver(State) { return nullptr; }
    static bool at(State, std::uint32_t, Ticks) { return true; }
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
    // For terms that need the component: does the value in a known slot match.
    static constexpr bool checks_ticks = false;
    // Walkable terms can read straight from the slots of a walk (see Query::iterator).
    static constexpr bool walkable = false;
    static bool at(State, std::uint32_t, Ticks) { return true; }
};

template <class C>
struct Term<const C&> : ComponentState<C> {
    static constexpr bool is_filter = false;
    using Item = const C&;
    using typename ComponentState<C>::State;
    static constexpr bool walkable = true;
    using Cursor = const C*;
    static Cursor cursor(State s) { return s->values(); }
    static Cursor seek(Cursor c, std::size_t slot) { return c + slot; }
    static void step(Cursor& c) { ++c; }
    static bool at_cursor(Cursor, Ticks) { return true; }
    static std::tuple<Item> fetch_at(Cursor c, Entity, Ticks) { return std::tuple<Item>(*c); }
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
    static constexpr bool walkable = true;
    struct Cursor {
        C* values;
        const Tick* added;
        Tick* changed;
    };
    static Cursor cursor(State s) { return {s->values(), s->added_ticks(), s->changed_ticks()}; }
    static Cursor seek(const Cursor& c, std::size_t slot) {
        return {c.values + slot, c.added + slot, c.changed + slot};
    }
    static void step(Cursor& c) {
        ++c.values;
        ++c.added;
        ++c.changed;
    }
    static bool at_cursor(const Cursor&, Ticks) { return true; }
    static std::tuple<Item> fetch_at(const Cursor& c, Entity, Ticks t) {
        return {Mut<C>(c.values, c.added, c.changed, t.last_run, t.this_run)};
    }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks) {
        return ComponentState<C>::present(s, index, dense);
    }
    static std::tuple<Item> fetch(State s, Entity, std::uint32_t dense, Ticks t) {
        return {Mut<C>(&s->value_at(dense), &s->added_at(dense), &s->changed_at(dense), t.last_run,
                       t.this_run)};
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
        return {Mut<C>(&s->value_at(dense), &s->added_at(dense), &s->changed_at(dense), t.last_run,
                       t.this_run)};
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
    static constexpr bool walkable = true;
    struct Cursor {};
    static Cursor cursor(State) { return {}; }
    static Cursor seek(Cursor, std::size_t) { return {}; }
    static void step(Cursor&) {}
    static bool at_cursor(Cursor, Ticks) { return true; }
    static std::tuple<> fetch_at(Cursor, Entity, Ticks) { return {}; }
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

// Added and Changed: a filter on one of the component's two tick arrays.
template <class C, Tick* (StorageBase::*ticks)()>
struct TickFilter : ComponentState<C> {
    static constexpr bool is_filter = true;
    static constexpr bool checks_ticks = true;
    using typename ComponentState<C>::State;
    static constexpr bool walkable = true;
    using Cursor = const Tick*;
    static Cursor cursor(State s) { return (s->*ticks)(); }
    static Cursor seek(Cursor c, std::size_t slot) { return c + slot; }
    static void step(Cursor& c) { ++c; }
    static bool at_cursor(Cursor c, Ticks t) { return is_newer(*c, t.last_run, t.this_run); }
    static std::tuple<> fetch_at(Cursor, Entity, Ticks) { return {}; }
    static bool at(State s, std::uint32_t dense, Ticks t) {
        return at_cursor(cursor(s) + dense, t);
    }
    static bool probe(State s, std::uint32_t index, std::uint32_t& dense, Ticks t) {
        return ComponentState<C>::present(s, index, dense) && at(s, dense, t);
    }
    static std::tuple<> fetch(State, Entity, std::uint32_t, Ticks) { return {}; }
};

template <class C>
struct Term<Added<C>> : TickFilter<C, &StorageBase::added_ticks> {};

template <class C>
struct Term<Changed<C>> : TickFilter<C, &StorageBase::changed_ticks> {};

template <class... Fs>
struct Term<Or<Fs...>> {
    static_assert((Term<Fs>::is_filter && ...), "Or takes filters");
    static constexpr bool is_filter = true;
    static constexpr bool checks_ticks = false;
    static constexpr bool walkable = false;
    using State = std::tuple<typename Term<Fs>::State...>;
    static State init(World& world) { return State(Term<Fs>::init(world)...); }
    static StorageBase* driver(const State&) { return nullptr; }
    static bool at(const State&, std::uint32_t, Ticks) { return true; }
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

template <class T, bool walkable = Term<T>::walkable>
struct cursor_of {
    using type = std::nullptr_t;
};
template <class T>
struct cursor_of<T, true> {
    using type = typename Term<T>::Cursor;
};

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
    static constexpr bool wants_entity = (std::is_same_v<Ts, Entity> || ...);
    static constexpr bool checks_ticks = (detail::Term<Ts>::checks_ticks || ...);
    static constexpr bool walkable = (detail::Term<Ts>::walkable && ...);
    using Cursors = std::tuple<typename detail::cursor_of<Ts>::type...>;

  public:
    // One item per matching entity: the term's own item when there is one term, else a tuple.
    using Item = std::conditional_t<item_count == 1, std::tuple_element_t<0, Items>, Items>;

    // Outside systems, a query sees every change still remembered and writes at the current
    // tick.
    explicit Query(World& world)
        : Query(world, oldest_tick(world.change_tick()), world.change_tick()) {}
    Query(World& world, Tick last_run, Tick this_run)
        : world_(&world), states_(detail::Term<Ts>::init(world)...), ticks_{last_run, this_run} {
        choose_walk();
        world_->query_opened();
    }
    Query(const Query& other)
        : world_(other.world_),
          states_(other.states_),
          ticks_(other.ticks_),
          walked_(other.walked_),
          group_(other.group_),
          direct_(other.direct_),
          all_direct_(other.all_direct_) {
        world_->query_opened();
    }
    Query& operator=(const Query&) = delete;
    ~Query() { world_->query_closed(); }

    // A query of walkable terms reads through the storages' arrays: the iterator keeps a
    // pointer into each term's arrays (its cursor), so that the loop runs on locals rather than
    // on the query and its storages. On a direct walk (every term reads the walked slot, as on
    // a group's front) a step moves every cursor on by one slot and compares with `run_end_`,
    // the end of the walk, with nothing looked up. A probing walk searches out of line for each
    // match, points the cursors at the slots found and ends its run one slot later, so that its
    // next step searches again.
    class iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = std::remove_cvref_t<Item>;
        using reference = Item;
        using pointer = void;
        iterator() = default;
        iterator(const Query* query, std::uint32_t pos, std::uint32_t extent)
            : query_(query), pos_(pos), extent_(extent), ticks_(query->ticks_) {
            if constexpr (walkable) {
                direct_ = query->all_direct_;
                if (query->walked_ != nullptr) {
                    entities_ = query->walked_->entities().data();
                }
                bases_ = [&]<std::size_t... I>(std::index_sequence<I...>) {
                    return Cursors(detail::Term<Ts>::cursor(std::get<I>(query->states_))...);
                }
                (std::index_sequence_for<Ts...>{});
                if (direct_ && pos_ < extent_) {
                    seek([&](std::size_t) { return std::size_t{pos_}; });
                }
            }
            settle();
        }
        ENGINE_ECS_INLINE Item operator*() const {
            if constexpr (walkable) {
                return fetch_cursors();
            } else {
                return query_->fetch_all(wants_entity ? query_->entity_at(pos_) : Entity{}, dense_);
            }
        }
        Entity entity() const { return query_->entity_at(pos_); }
        ENGINE_ECS_INLINE iterator& operator++() {
            ++pos_;
            if constexpr (walkable) {
                // Only a direct walk's run reaches past the next slot. The cursors sit on a
                // match, so a step leaves them at most one past the end of their arrays.
                step();
                if (pos_ < run_end_) [[likely]] {
                    if constexpr (!checks_ticks) {
                        return *this;
                    } else if (direct_match()) {
                        return *this;
                    }
                }
            }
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
        // Moves to the next match at or after pos_, or to the end. On a direct walk only Added
        // and Changed can turn an entity down; a probing walk searches out of line into a
        // local, which keeps the iterator itself in registers.
        ENGINE_ECS_INLINE void settle() {
            if constexpr (walkable) {
                if (direct_) {
                    if constexpr (checks_ticks) {
                        while (pos_ < extent_ && !direct_match()) {
                            ++pos_;
                            step();
                        }
                    }
                    run_end_ = extent_;
                    return;
                }
            }
            if (pos_ < extent_) {
                Dense dense{};
                pos_ = query_->next_match(pos_, extent_, dense);
                if (pos_ < extent_) {
                    if constexpr (walkable) {
                        seek([&](std::size_t i) { return std::size_t{dense[i]}; });
                    } else {
                        dense_ = dense;
                    }
                }
            }
            run_end_ = pos_ < extent_ ? pos_ + 1 : pos_;
        }
        // Points each cursor at slot `slot(i)` of its term's arrays.
        template <class Slot>
        ENGINE_ECS_INLINE void seek(Slot slot) {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                ((std::get<I>(cursors_) = detail::Term<Ts>::seek(std::get<I>(bases_), slot(I))),
                 ...);
            }
            (std::index_sequence_for<Ts...>{});
        }
        ENGINE_ECS_INLINE void step() {
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (detail::Term<Ts>::step(std::get<I>(cursors_)), ...);
            }
            (std::index_sequence_for<Ts...>{});
        }
        ENGINE_ECS_INLINE bool direct_match() const {
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return (detail::Term<Ts>::at_cursor(std::get<I>(cursors_), ticks_) && ...);
            }
            (std::index_sequence_for<Ts...>{});
        }
        ENGINE_ECS_INLINE Item fetch_cursors() const {
            Entity e{};
            if constexpr (wants_entity) {
                e = entities_ != nullptr ? entities_[pos_] : query_->entity_at(pos_);
            }
            auto items = [&]<std::size_t... I>(std::index_sequence<I...>) {
                return std::tuple_cat(
                    detail::Term<Ts>::fetch_at(std::get<I>(cursors_), e, ticks_)...);
            }
            (std::index_sequence_for<Ts...>{});
            if constexpr (item_count == 1) {
                return std::get<0>(std::move(items));
            } else {
                return items;
            }
        }
        const Query* query_ = nullptr;
        std::uint32_t pos_ = 0;
        std::uint32_t run_end_ = 0;
        std::uint32_t extent_ = 0;
        detail::Ticks ticks_{};
        bool direct_ = false;
        const Entity* entities_ = nullptr;
        Cursors bases_{};    // each term's arrays
        Cursors cursors_{};  // each term's slot for the current match
        Dense dense_{};      // the slots of a query that is not walkable
    };

    // The walk covers what is there when it begins; an end taken later still ends it.
    iterator begin() const { return iterator(this, 0, extent()); }
    iterator end() const {
        std::uint32_t last = extent();
        return iterator(this, last, last);
    }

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

    // Decides what iteration walks: the front of a group (group.hpp) when the required
    // components include one, else the smallest required storage, else every entity slot.
    // Terms whose storage is walked read the slot being walked instead of probing.
    void choose_walk() {
        std::array<StorageBase*, term_count> needed{};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((needed[I] = detail::Term<Ts>::driver(std::get<I>(states_))), ...);
        }
        (std::index_sequence_for<Ts...>{});
        std::array<StorageBase*, term_count> distinct{};
        std::size_t count = 0;
        for (StorageBase* s : needed) {
            if (s != nullptr && std::find(distinct.begin(), distinct.begin() + count, s) ==
                                    distinct.begin() + count) {
                distinct[count++] = s;
            }
        }
        if (count >= 2) {
            group_ = world_->group_for(std::span<StorageBase* const>(distinct.data(), count));
        }
        if (group_ != nullptr) {
            walked_ = group_->owned.front();
            for (std::size_t i = 0; i < term_count; ++i) {
                direct_[i] = needed[i] != nullptr && group_->owns(needed[i]);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (walked_ == nullptr || distinct[i]->size() < walked_->size()) {
                    walked_ = distinct[i];
                }
            }
            for (std::size_t i = 0; i < term_count; ++i) {
                direct_[i] = walked_ != nullptr && needed[i] == walked_;
            }
        }
        constexpr std::array<bool, term_count> is_entity{std::is_same_v<Ts, Entity>...};
        all_direct_ = walked_ != nullptr;
        for (std::size_t i = 0; i < term_count; ++i) {
            all_direct_ = all_direct_ && (direct_[i] || is_entity[i]);
        }
    }
    Entity entity_at(std::uint32_t pos) const {
        return walked_ != nullptr ? walked_->entities()[pos] : world_->entity_in_slot(pos);
    }
    std::uint32_t extent() const {
        if (group_ != nullptr) {
            return group_->size;
        }
        return walked_ != nullptr ? static_cast<std::uint32_t>(walked_->size())
                                  : world_->slot_count();
    }
    // Whether the entity at `pos` of the walk matches; a walk where every term reads the walked
    // slot does not even look at the entity.
    ENGINE_ECS_INLINE bool match_at(std::uint32_t pos, Dense& dense) const {
        if (walked_ == nullptr) {
            Entity e = world_->entity_in_slot(pos);
            return !e.is_placeholder() && probe_all(e.index, dense);
        }
        std::uint32_t index = walked_->entities()[pos].index;
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (probe_walked<I>(pos, index, dense[I]) && ...);
        }
        (std::index_sequence_for<Ts...>{});
    }
    template <std::size_t I>
    ENGINE_ECS_INLINE bool probe_walked(std::uint32_t pos, std::uint32_t index,
                                        std::uint32_t& dense) const {
        using T = detail::Term<std::tuple_element_t<I, std::tuple<Ts...>>>;
        if (direct_[I]) {
            dense = pos;
            return T::at(std::get<I>(states_), pos, ticks_);
        }
        return T::probe(std::get<I>(states_), index, dense, ticks_);
    }
    ENGINE_ECS_INLINE bool probe_all(std::uint32_t index, Dense& dense) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (detail::Term<Ts>::probe(std::get<I>(states_), index, dense[I], ticks_) && ...);
        }
        (std::index_sequence_for<Ts...>{});
    }
    [[gnu::noinline]] std::uint32_t next_match(std::uint32_t pos, std::uint32_t extent,
                                               Dense& dense) const {
        while (pos < extent && !match_at(pos, dense)) {
            ++pos;
        }
        return pos;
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
    StorageBase* walked_ = nullptr;
    Group* group_ = nullptr;
    std::array<bool, term_count> direct_{};
    bool all_direct_ = false;
};

}  // namespace engine::ecs
