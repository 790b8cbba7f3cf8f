#pragma once
// Plugins bundle what a feature adds to the app; groups add several in a fixed order, and any
// member can be replaced or left out before the group is added.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/ecs/type_id.hpp>

namespace engine::app {

class App;

class Plugin {
  public:
    virtual ~Plugin() = default;
    // Inserts resources, adds systems, observers and other plugins. Runs when the plugin is added.
    virtual void build(App& app) = 0;
};

class PluginGroupBuilder {
  public:
    template <class P>
    PluginGroupBuilder& add(P plugin) {
        entries_.push_back(Entry{ecs::type_id<P>(), std::string(ecs::type_name<P>()),
                                 std::make_unique<P>(std::move(plugin)), true});
        return *this;
    }
    // Replaces the member of type P in its place; a P that is not a member is appended.
    template <class P>
    PluginGroupBuilder&& set(P plugin) && {
        for (Entry& entry : entries_) {
            if (entry.type == ecs::type_id<P>()) {
                entry.plugin = std::make_unique<P>(std::move(plugin));
                return std::move(*this);
            }
        }
        add(std::move(plugin));
        return std::move(*this);
    }
    template <class P>
    PluginGroupBuilder&& disable() && {
        for (Entry& entry : entries_) {
            if (entry.type == ecs::type_id<P>()) {
                entry.enabled = false;
            }
        }
        return std::move(*this);
    }

  private:
    friend class App;
    struct Entry {
        ecs::TypeId type;
        std::string name;
        std::unique_ptr<Plugin> plugin;
        bool enabled;
    };
    std::vector<Entry> entries_;
};

// A named set of plugins: build() lists its members in order.
class PluginGroup {
  public:
    virtual ~PluginGroup() = default;
    virtual PluginGroupBuilder build() = 0;

    template <class P>
    PluginGroupBuilder set(P plugin) {
        return build().set(std::move(plugin));
    }
    template <class P>
    PluginGroupBuilder disable() {
        return build().template disable<P>();
    }
};

// Plugins given together, added in the given order.
template <class... P>
PluginGroupBuilder plugins(P... members) {
    PluginGroupBuilder builder;
    (builder.add(std::move(members)), ...);
    return builder;
}

}  // namespace engine::app
