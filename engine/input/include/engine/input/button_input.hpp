#pragma once
// Which buttons are held, and which went down or up since the last clear (once per frame).

#include <algorithm>
#include <vector>

namespace engine::input {

template <class T>
class ButtonInput {
  public:
    void press(T button) {
        if (!contains(pressed_, button)) {
            pressed_.push_back(button);
            just_pressed_.push_back(button);
        }
    }
    void release(T button) {
        if (erase(pressed_, button)) {
            just_released_.push_back(button);
        }
    }
    // Lets go of everything held, e.g. when the window loses keyboard focus.
    void release_all() {
        for (T button : pressed_) {
            just_released_.push_back(button);
        }
        pressed_.clear();
    }
    bool pressed(T button) const { return contains(pressed_, button); }
    bool just_pressed(T button) const { return contains(just_pressed_, button); }
    bool just_released(T button) const { return contains(just_released_, button); }
    bool any_pressed(std::initializer_list<T> buttons) const {
        return std::ranges::any_of(buttons, [&](T b) { return pressed(b); });
    }
    const std::vector<T>& get_pressed() const { return pressed_; }
    const std::vector<T>& get_just_pressed() const { return just_pressed_; }
    const std::vector<T>& get_just_released() const { return just_released_; }
    // Starts a new frame: held buttons stay held.
    void clear() {
        just_pressed_.clear();
        just_released_.clear();
    }

  private:
    static bool contains(const std::vector<T>& list, T button) {
        return std::ranges::find(list, button) != list.end();
    }
    static bool erase(std::vector<T>& list, T button) {
        auto it = std::ranges::find(list, button);
        if (it == list.end()) {
            return false;
        }
        list.erase(it);
        return true;
    }
    std::vector<T> pressed_;
    std::vector<T> just_pressed_;
    std::vector<T> just_released_;
};

}  // namespace engine::input
