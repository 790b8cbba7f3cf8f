#pragma once
// Parent and children links. Only the world's hierarchy operations create or change them, so
// the two sides always agree; Children keeps the order in which children were added.

#include <span>
#include <vector>

#include <engine/ecs/entity.hpp>

namespace engine::ecs {

class World;

class Parent {
  public:
    Parent(Parent&&) = default;
    Parent& operator=(Parent&&) = default;
    Entity get() const { return parent_; }
    friend bool operator==(const Parent&, const Parent&) = default;

  private:
    friend class World;
    explicit Parent(Entity parent) : parent_(parent) {}
    Entity parent_;
};

class Children {
  public:
    Children(Children&&) = default;
    Children& operator=(Children&&) = default;
    std::span<const Entity> get() const { return children_; }
    auto begin() const { return children_.begin(); }
    auto end() const { return children_.end(); }
    std::size_t size() const { return children_.size(); }
    bool empty() const { return children_.empty(); }
    Entity operator[](std::size_t i) const { return children_[i]; }

  private:
    friend class World;
    Children() = default;
    std::vector<Entity> children_;
};

}  // namespace engine::ecs
