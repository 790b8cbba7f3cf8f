/*
 * Replaces a text's content with one string: an equal single span returns before any mutable
 * access, otherwise the first span keeps its other fields.
 */
#include "kovali/kernel/screen_texts.hpp"

namespace kovali {

namespace ui = engine::ui;

void rewrite_text(engine::ecs::Mut<ui::Text>& text, const std::string& value) {
    const ui::Text& now = text.read();
    if (now.spans.size() == 1 && now.spans[0].text == value)
        return;
    if (now.spans.empty()) {
        *text = ui::Text::of(value);
        return;
    }
    text->spans.resize(1);
    text->spans[0].text = value;
}

}  // namespace kovali
