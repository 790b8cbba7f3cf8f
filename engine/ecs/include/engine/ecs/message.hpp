#pragma once
// Messages: typed queues between systems. Messages<T> is a resource holding two buffers; once
// per frame update() drops the older buffer and starts a new one, so a message stays readable
// in the frame it was written and the next. Each MessageReader has its own cursor and sees
// every message once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include <engine/ecs/system.hpp>
#include <engine/ecs/type_id.hpp>
#include <engine/ecs/world.hpp>

namespace engine::ecs {

template <class T>
class Messages {
  public:
    void write(T message) {
        current_.push_back(std::move(message));
        ++total_;
    }
    // Called once per frame by the app: the previous frame's messages are dropped.
    void update() {
        previous_start_ = total_ - current_.size();
        std::swap(previous_, current_);
        current_.clear();
    }
    // Count of messages ever written; readers keep their cursor in this numbering.
    std::uint64_t total() const { return total_; }
    std::uint64_t oldest() const { return previous_start_; }
    std::size_t size() const { return previous_.size() + current_.size(); }
    // The message with sequence number n (oldest() <= n < total()).
    const T& at(std::uint64_t n) const {
        auto offset = static_cast<std::size_t>(n - previous_start_);
        return offset < previous_.size() ? previous_[offset] : current_[offset - previous_.size()];
    }

  private:
    std::vector<T> previous_;
    std::vector<T> current_;
    std::uint64_t previous_start_ = 0;
    std::uint64_t total_ = 0;
};

struct MessageCursor {
    std::uint64_t next = 0;
};

template <class T>
class MessageReader {
  public:
    MessageReader(const Messages<T>* messages, MessageCursor* cursor)
        : messages_(messages), cursor_(cursor) {}

    class Range {
      public:
        class iterator {
          public:
            using iterator_category = std::input_iterator_tag;
            using difference_type = std::ptrdiff_t;
            using value_type = T;
            using reference = const T&;
            using pointer = const T*;
            iterator() = default;
            iterator(const Messages<T>* m, std::uint64_t n) : messages_(m), n_(n) {}
            const T& operator*() const { return messages_->at(n_); }
            iterator& operator++() {
                ++n_;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++n_;
                return before;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.n_ == b.n_; }

          private:
            const Messages<T>* messages_ = nullptr;
            std::uint64_t n_ = 0;
        };
        Range(const Messages<T>* m, std::uint64_t from, std::uint64_t to)
            : messages_(m), from_(from), to_(to) {}
        iterator begin() const { return {messages_, from_}; }
        iterator end() const { return {messages_, to_}; }
        std::size_t size() const { return static_cast<std::size_t>(to_ - from_); }
        bool empty() const { return from_ == to_; }

      private:
        const Messages<T>* messages_;
        std::uint64_t from_;
        std::uint64_t to_;
    };

    // The messages this reader has not seen yet; they count as seen from now on.
    Range read() {
        std::uint64_t from = start();
        cursor_->next = messages_->total();
        return Range(messages_, from, cursor_->next);
    }
    std::size_t len() const { return static_cast<std::size_t>(messages_->total() - start()); }
    bool is_empty() const { return len() == 0; }
    void clear() { cursor_->next = messages_->total(); }

  private:
    // Messages dropped before this reader ran are skipped.
    std::uint64_t start() const { return std::max(cursor_->next, messages_->oldest()); }
    const Messages<T>* messages_;
    MessageCursor* cursor_;
};

template <class T>
class MessageWriter {
  public:
    explicit MessageWriter(Messages<T>* messages) : messages_(messages) {}
    void write(T message) { messages_->write(std::move(message)); }

  private:
    Messages<T>* messages_;
};

namespace detail {
template <class T>
std::optional<std::string> message_problem(World& world) {
    if (world.contains_resource<Messages<T>>()) {
        return std::nullopt;
    }
    return fmt::format("message type {} is not registered (App::add_message)", type_name<T>());
}
}  // namespace detail

template <class T>
struct SystemParam<MessageReader<T>> {
    using State = MessageCursor;
    static State init(World&) { return {}; }
    static std::optional<std::string> problem(State&, World& world) {
        return detail::message_problem<T>(world);
    }
    static MessageReader<T> get(State& cursor, const RunContext& ctx) {
        return MessageReader<T>(ctx.world->find_resource<Messages<T>>(), &cursor);
    }
    static void apply(State&, World&) {}
};

template <class T>
struct SystemParam<MessageWriter<T>> : StatelessParam {
    static std::optional<std::string> problem(State&, World& world) {
        return detail::message_problem<T>(world);
    }
    static MessageWriter<T> get(State&, const RunContext& ctx) {
        return MessageWriter<T>(ctx.world->get_resource_mut<Messages<T>>());
    }
};

}  // namespace engine::ecs
