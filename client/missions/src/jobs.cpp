/*
 * Runs the jobs panel and the beacon that marks the target of the current task. `keys` opens and
 * closes the panel and turns digits into job commands, `panel` writes the lines into the text
 * nodes spawned by `setup`, and `beacon` places the glowing column. They are chained in that
 * order, so a key press shows in the panel within the same frame. `choices` feeds both the printed
 * list and the accepted digits, which keeps the two in agreement. MissionState is only read here:
 * commands go out over the bridge, and the text follows whatever state comes back.
 */
#include "kovali/missions/jobs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <engine/ecs/schedule.hpp>
#include <engine/mesh/mesh_components.hpp>
#include <engine/mesh/shapes.hpp>
#include <engine/ui/visuals.hpp>

#include "kovali/missions/key_gates.hpp"
#include "kovali/text/casing.hpp"

namespace kovali {

namespace jobs {

namespace {

namespace ui = engine::ui;
using engine::input::KeyCode;

constexpr ui::Color gold = ui::Color::srgb(1.0F, 0.87F, 0.3F);
constexpr ui::Color near_white = ui::Color::srgb(0.97F, 0.98F, 1.0F);
constexpr ui::Color pale_blue = ui::Color::srgb(0.7F, 0.76F, 0.94F);

// A job record with an empty name means no job is held, though its strikes may still count;
// testing `mission.job` alone is not enough.
bool held(const MissionState& mission) {
    return mission.job && !mission.job->status.job.empty();
}

ui::Color colour_of(Tone tone) {
    switch (tone) {
        case Tone::title:
            return gold;
        case Tone::choice:
            return near_white;
        case Tone::plain:
            break;
    }
    // Plain ends up here, as would a tone added without a case of its own.
    return pale_blue;
}

}  // namespace

// The keys follow the state: 2 and 3 with a task in hand, 1 and 3 between tasks, so quitting stays
// on 3, and one digit per offer without a job. The second field is sent as the command exactly as
// it stands.
std::vector<Choice> choices(const MissionState& mission) {
    if (held(mission)) {
        if (mission.job->status.has_task)
            return {{'2', "drop", "Give this task up (a strike)"},
                    {'3', "quit", "Quit the job (the task counts as failed)"}};
        return {{'1', "start", "Start the next task"}, {'3', "quit", "Quit the job (no penalty)"}};
    }
    std::vector<Choice> out;
    // Eight is also the number of digit keys that `keys` reads.
    const std::size_t n = std::min<std::size_t>(mission.job_offers.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        const protocol::JobOffer& offer = mission.job_offers[i];
        // The third offer gets key 3, but the command carries the offer's id, so it still names
        // the offer the player saw if the list changes meanwhile.
        out.push_back(
            {static_cast<char>('1' + i), "take " + offer.id, offer.title + ": " + offer.pay});
    }
    return out;
}

// Line i of the result goes to the text node with index i, and the first must be the heading,
// because `tone` goes by index 0.
std::vector<std::string> lines(const MissionState& mission, double now) {
    std::vector<std::string> out;
    // Stays empty without a job record; both uses below are reached only when there is one.
    const std::string strikes = mission.job
                                    ? fmt::format("Strikes {} of {}", mission.job->status.strikes,
                                                  mission.job->status.max_strikes)
                                    : std::string();
    if (held(mission)) {
        const protocol::JobStatus& status = mission.job->status;
        out.push_back(text::to_upper(status.title));
        out.push_back(fmt::format("{}  /  {} tasks done", strikes, status.tasks_done));
        if (const auto task = mission.job_task(now)) {
            out.push_back(status.objective);
            // The ULL suffix makes the step from seconds to milliseconds in 64 bits, where a
            // 32-bit product could wrap.
            out.push_back(fmt::format("{} left  /  pays {} credits",
                                      mission_state::clock(task->seconds_left * 1000ULL),
                                      status.pay));
            out.push_back(status.hint);
        } else {
            out.emplace_back("No task in hand. Each one you complete renews your visa.");
        }
    } else {
        out.emplace_back("JOBS");
        out.emplace_back(
            "A job keeps your visa: every task you complete renews it, so games become "
            "optional, and it pays more.");
        out.emplace_back(
            "A failed or abandoned task is a strike. Three strikes and you are fired, and your "
            "visa goes with the job. Quitting is free.");
        // The record can outlast the job, so carried strikes appear here; a count of zero adds no
        // line.
        if (mission.job && mission.job->status.strikes != 0)
            out.push_back(strikes + ", carried from your last job.");
    }
    out.emplace_back();
    // `tone` knows a choice by its digit followed by a space, so this format and that test must
    // change together.
    for (const Choice& choice : choices(mission))
        out.push_back(std::string(1, choice.key) + "   " + choice.label);
    if (!held(mission)) {
        // Only the first three offers get a summary, though up to eight are listed as choices.
        const std::size_t n = std::min<std::size_t>(mission.job_offers.size(), 3);
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(mission.job_offers[i].title + ": " + mission.job_offers[i].summary);
    }
    out.emplace_back("O closes");
    // There are only `line_count` text nodes, so surplus lines are cut from the end, the closing
    // hint first.
    if (out.size() > line_count)
        out.resize(line_count);
    return out;
}

// After the title, the text alone decides: a line that opens with one digit and a space is a
// choice, while one that opens with "12" is plain because its second character is not a space.
Tone tone(std::uint32_t index, std::string_view text) {
    if (index == 0)
        return Tone::title;
    const bool digit = text.size() >= 2 && text[0] >= '0' && text[0] <= '9' && text[1] == ' ';
    return digit ? Tone::choice : Tone::plain;
}

void keys(ecs::Res<engine::input::ButtonInput<KeyCode>> keyboard,
          ecs::Query<const engine::window::Window&> windows, ecs::Res<WorldState> world,
          ecs::Res<MissionState> missions, std::optional<ecs::Res<KeyboardOwner>> owner,
          std::optional<ecs::Res<network::Bridge>> bridge, ecs::ResMut<JobsUi> ui) {
    const auto set_open = [&ui](bool open) {
        if (ui.read().open != open)
            ui->open = open;
    };
    // Comes before the focus test, so the panel closes with the world even while the window is in
    // the background.
    if (!world->world_ready) {
        set_open(false);
        return;
    }
    // Without focus, or while the talk panel owns the keys, input is ignored and the panel stays
    // as it is.
    if (!key_gates::focused(windows) || key_gates::talk_panel_owns_keys(owner))
        return;
    if (keyboard->just_pressed(KeyCode::KeyO))
        set_open(!ui.read().open);
    // Reads the value just toggled, so a digit pressed in the same frame as the opening key counts
    // too.
    if (!ui.read().open)
        return;
    if (keyboard->just_pressed(KeyCode::Escape)) {
        set_open(false);
        return;
    }
    // Offers five to eight are listed too, so their digits take them as well.
    static constexpr std::array<KeyCode, 8> digits = {
        KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4,
        KeyCode::Digit5, KeyCode::Digit6, KeyCode::Digit7, KeyCode::Digit8};
    const MissionState& mission = *missions;
    for (const Choice& choice : choices(mission)) {
        // A key below '1' would wrap to a huge unsigned number and fail the range test, so it
        // never indexes the array.
        const auto digit = static_cast<std::size_t>(choice.key - '1');
        if (digit >= digits.size() || !keyboard->just_pressed(digits[digit]))
            continue;
        // A full or closed queue drops the choice; the player can press again.
        if (bridge)
            (void)(*bridge)->send(network::Command{network::Command::Job{choice.command}});
        // With a job held, 1 starts a task and the panel gets out of the way; after taking an
        // offer it stays open.
        if (choice.key == '1' && held(mission))
            set_open(false);
        // At most one command goes out per frame; of two digits pressed together, the one listed
        // first wins.
        break;
    }
}

void panel(ecs::Res<JobsUi> ui, ecs::Res<MissionState> missions,
           std::optional<ecs::Res<engine::time::RealTime>> clock,
           ecs::Query<engine::ui::UiVisibility&, ecs::With<Panel>> panels,
           ecs::Query<const Line&, engine::ui::Text&> texts) {
    const bool open = ui->open;
    const engine::ui::Visibility shown =
        open ? engine::ui::Visibility::inherited : engine::ui::Visibility::hidden;
    // Done before the early return, or a closed panel would never be hidden.
    for (ecs::Mut<engine::ui::UiVisibility> visibility : panels)
        if (visibility.read().value != shown)
            visibility->value = shown;
    // Texts go stale while closed, but they are rewritten in the same run that shows the panel
    // again.
    if (!open)
        return;
    const double now = clock ? (*clock)->elapsed_secs_f64() : 0.0;
    const std::vector<std::string> all = lines(*missions, now);
    for (auto [line, text] : texts) {
        // The conditional yields a temporary copy, which the reference keeps alive for this pass.
        // An index past the end gives empty text and so clears what a longer list left there.
        const std::string& wanted = line.index < all.size() ? all[line.index] : std::string();
        const engine::ui::Color colour = colour_of(tone(line.index, wanted));
        const engine::ui::Text& current = text.read();
        const bool same_text = current.spans.size() == 1 && current.spans[0].text == wanted;
        const bool same_colour = !current.spans.empty() && current.spans[0].color == colour;
        // Lines that still match are not touched, so a running countdown does not rewrite the
        // whole panel.
        if (same_text && same_colour)
            continue;
        engine::ui::Text& next = *text;
        if (next.spans.empty())
            next.spans.emplace_back();
        // Leaves a single span, the shape that the comparison above expects.
        next.spans.resize(1);
        next.spans[0].text = wanted;
        next.spans[0].color = colour;
    }
}

void beacon(
    ecs::Res<WorldState> world, ecs::Res<MissionState> missions,
    std::optional<ecs::Res<engine::time::Time>> time,

    ecs::Query<engine::transform::Transform&, engine::render::Visibility&, ecs::With<Beacon>>
        beacons) {
    const MissionState& mission = *missions;
    const std::optional<glm::vec3> target = mission.job_target();
    // Only a view outside the city hides the beacon; with no view, or a city one, it may show.
    const bool stage = mission.view && !mission.view->city;
    const bool shows = target && world->world_ready && !stage;
    const float t = time ? (*time)->elapsed_secs() : 0.0F;
    // The radius swings 12 percent around 1.3, from 1.144 to 1.456, about every 2.1 s.
    const float r = 1.3F * (1.0F + 0.12F * std::sin(3.0F * t));
    for (auto [transform, visibility] : beacons) {
        const engine::render::Visibility wanted =
            shows ? engine::render::Visibility::Inherited : engine::render::Visibility::Hidden;
        if (visibility.read() != wanted)
            *visibility = wanted;
        // Also guards the lines below, as `target` may be empty whenever `shows` is false.
        if (!shows)
            continue;
        engine::transform::Transform& place = *transform;
        // The column is 36 m high and centred here, so it reaches from 1 m below the target to 35
        // m above it.
        place.translation = {target->x, target->y + 17.0F, target->z};
        // glm takes w first, so this is the identity rotation.
        place.rotation = glm::quat{1.0F, 0.0F, 0.0F, 0.0F};
        place.scale = {r, 36.0F, r};
    }
}

void setup(ecs::Commands commands, ecs::ResMut<engine::asset::Assets<engine::mesh::Mesh>> meshes,
           ecs::ResMut<engine::asset::Assets<engine::mesh::StandardMaterial>> materials) {
    using ui::Val;
    ui::Node root;
    root.position_type = ui::PositionType::absolute;
    root.right = Val::Px(24.0F);
    root.top = Val::Px(150.0F);
    root.width = Val::Px(440.0F);
    root.padding = ui::UiRect::px(20.0F, 20.0F, 16.0F, 16.0F);
    root.border = ui::UiRect::all(Val::Px(2.0F));
    root.flex_direction = ui::FlexDirection::column;
    root.row_gap = Val::Px(5.0F);
    ecs::EntityCommands panel_root = commands.spawn(
        root, ui::BorderRadius::px(14.0F),
        ui::BackgroundColor{ui::Color::srgb(0.075F, 0.05F, 0.17F, 0.92F)}, ui::BorderColor{gold},
        ui::ZIndex{40}, ui::UiVisibility{ui::Visibility::hidden}, Panel{});
    // The nodes are made once, one per possible line; `panel` later changes only text and colour,
    // so the font size chosen here stays.
    for (std::uint32_t i = 0; i < line_count; ++i) {
        ui::Node node;
        node.max_width = Val::Px(400.0F);
        panel_root.spawn_child(node,
                               ui::Text::of("", ui::TextFont::sized(i == 0 ? 18.0F : 14.0F),
                                            i == 0 ? gold : near_white),
                               Line{i});
    }

    engine::mesh::StandardMaterial glow;
    glow.base_color = engine::mesh::srgb(1.0F, 0.84F, 0.25F, 0.3F);
    glow.emissive = {3.2F, 2.3F, 0.4F};
    glow.alpha_mode = engine::mesh::AlphaMode::Blend;
    glow.unlit = true;
    // Radius and height are 1, so the scale set by `beacon` gives the column's size directly.
    auto mesh = meshes->add(engine::mesh::shapes::cylinder(1.0F, 1.0F, 32));
    auto material = materials->add(std::move(glow));
    // Starts hidden, and `beacon` sets its place before it shows.
    commands.spawn(Beacon{}, engine::mesh::Mesh3d{std::move(mesh)},
                   engine::mesh::MeshMaterial3d{std::move(material)},
                   engine::transform::Transform{}, engine::render::Visibility::Hidden,
                   engine::render::NotShadowCaster{});
}

}  // namespace jobs

void JobsPlugin::build(engine::app::App& app) {
    namespace ecs = engine::ecs;
    // `keys` and `panel` require JobsUi, so it must exist before the first Update; one inserted
    // earlier keeps its value.
    if (app.world().get_resource<JobsUi>() == nullptr)
        app.insert_resource(JobsUi{});
    app.add_systems(engine::app::Startup, ecs::system<&jobs::setup>().in_set<JobsSet>());
    app.add_systems(engine::app::Update,
                    ecs::chain(ecs::system<&jobs::keys>(), ecs::system<&jobs::panel>(),
                               ecs::system<&jobs::beacon>())
                        .in_set<JobsSet>());
}

}  // namespace kovali
