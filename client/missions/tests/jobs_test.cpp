// The jobs panel's lines and colours, its keys, and the beacon on the task's target.
#include "kovali/missions/jobs.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/mesh/mesh.hpp>
#include <engine/mesh/standard_material.hpp>

#include "support/mission_app.hpp"
#include "support/mission_fixtures.hpp"

namespace {

using kovali::JobsPlugin;
using kovali::MissionState;
using kovali::jobs::Tone;
using kovali::network::Command;
using mission_test::FeatureApp;
using mission_test::KeyCode;
using protocol::JobOffer;
using protocol::JobStatus;

// The two introduction texts are spelled out in full, so a change of wording in the panel shows up
// as a failure in the golden lines.
const std::string intro1 =
    "A job keeps your visa: every task you complete renews it, so games become optional, and it "
    "pays more.";
const std::string intro2 =
    "A failed or abandoned task is a strike. Three strikes and you are fired, and your visa "
    "goes with the job. Quitting is free.";

// Numbers the offers from 1, so offer i is the one that digit i takes: the second is "j2", "Job
// 2", "About 2" and "20 cr". With n of 0 the list is empty.
std::vector<JobOffer> offers(int n) {
    std::vector<JobOffer> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({"j" + std::to_string(i), "Job " + std::to_string(i),
                       "About " + std::to_string(i), std::to_string(i * 10) + " cr"});
    return out;
}

// Builds the state by observing an update, the way a message from the server would, instead of
// filling in its fields. The time passed as `at` is the moment from which the task's seconds_left
// runs down.
MissionState mirror(std::vector<JobOffer> job_offers, std::optional<JobStatus> job,
                    double at = 0.0) {
    protocol::MissionUpdate update;
    update.job_offers = std::move(job_offers);
    update.job = std::move(job);
    MissionState state;
    state.observe(std::move(update), at);
    return state;
}

using Golden = std::vector<std::pair<std::string, Tone>>;
constexpr Tone T = Tone::title;
constexpr Tone C = Tone::choice;
constexpr Tone P = Tone::plain;

// Turns the panel into exactly 12 rows of text and tone. Missing rows are filled with empty text
// and still asked for their tone, so the unused rows are checked as well.
Golden golden(const MissionState& state, double now) {
    Golden out;
    const auto lines = kovali::jobs::lines(state, now);
    // The panel has 12 rows. Without this check the loop below would silently drop a thirteenth
    // line.
    EXPECT_LE(lines.size(), 12u);
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::string text = i < lines.size() ? lines[i] : std::string();
        out.emplace_back(text, kovali::jobs::tone(i, text));
    }
    return out;
}

// The objective, hint, time and pay are filled in even when there is no task, so the panel has to
// go by has_task and not by whether the texts are empty. The ß in the title makes upper-casing
// turn one letter into two: STRASSE.
JobStatus held_job(bool task) {
    JobStatus job;
    job.job = "courier";
    job.title = "Straße courier";
    job.strikes = 1;
    job.max_strikes = 3;
    job.tasks_done = 4;
    job.has_task = task;
    job.objective = "Carry the parcel";
    job.hint = "3 streets north";
    job.seconds_left = 65;
    job.pay = 120;
    return job;
}

// Each case gives the whole panel, all 12 rows with their tones, for one state at one moment.
TEST(JobsPanel, GoldenLines) {
    struct Case {
        const char* name;
        MissionState state;
        double now;
        Golden lines;
    };
    // A status without a job title but with strikes stands for someone between jobs. The panel
    // still lists offers and adds the line about carried strikes.
    JobStatus between;
    between.strikes = 2;
    between.max_strikes = 3;
    // A status with no job and no strikes must read just like having no status at all.
    JobStatus clean;
    // Eight offers fill the panel exactly: 4 rows of heading plus 8. The carried strikes take one
    // row more, so the eighth offer falls off; with two offers there is room for summaries and the
    // closing hint. The task has 65 s from time 10, so at 10.5 there are 64.5 s left, shown as
    // 1:05 and not cut down to 1:04. At time 500 it is long over and stays at 0:00 instead of
    // going negative. Offers are not listed while a job is held.
    const std::vector<Case> cases = {
        {"eight offers, no status",
         mirror(offers(8), std::nullopt),
         0,
         {{"JOBS", T},
          {intro1, P},
          {intro2, P},
          {"", P},
          {"1   Job 1: 10 cr", C},
          {"2   Job 2: 20 cr", C},
          {"3   Job 3: 30 cr", C},
          {"4   Job 4: 40 cr", C},
          {"5   Job 5: 50 cr", C},
          {"6   Job 6: 60 cr", C},
          {"7   Job 7: 70 cr", C},
          {"8   Job 8: 80 cr", C}}},
        {"carried strikes push the eighth offer out",
         mirror(offers(8), between),
         0,
         {{"JOBS", T},
          {intro1, P},
          {intro2, P},
          {"Strikes 2 of 3, carried from your last job.", P},
          {"", P},
          {"1   Job 1: 10 cr", C},
          {"2   Job 2: 20 cr", C},
          {"3   Job 3: 30 cr", C},
          {"4   Job 4: 40 cr", C},
          {"5   Job 5: 50 cr", C},
          {"6   Job 6: 60 cr", C},
          {"7   Job 7: 70 cr", C}}},
        {"no strikes carried, no offers",
         mirror({}, clean),
         0,
         {{"JOBS", T},
          {intro1, P},
          {intro2, P},
          {"", P},
          {"O closes", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P}}},
        {"two offers with their summaries",
         mirror(offers(2), std::nullopt),
         0,
         {{"JOBS", T},
          {intro1, P},
          {intro2, P},
          {"", P},
          {"1   Job 1: 10 cr", C},
          {"2   Job 2: 20 cr", C},
          {"Job 1: About 1", P},
          {"Job 2: About 2", P},
          {"O closes", P},
          {"", P},
          {"", P},
          {"", P}}},
        {"a task in hand",
         mirror(offers(2), held_job(true), 10.0),
         10.5,
         {{"STRASSE COURIER", T},
          {"Strikes 1 of 3  /  4 tasks done", P},
          {"Carry the parcel", P},
          {"1:05 left  /  pays 120 credits", P},
          {"3 streets north", C},
          {"", P},
          {"2   Give this task up (a strike)", C},
          {"3   Quit the job (the task counts as failed)", C},
          {"O closes", P},
          {"", P},
          {"", P},
          {"", P}}},
        {"a task run out shows 0:00",
         mirror({}, held_job(true), 10.0),
         500.0,
         {{"STRASSE COURIER", T},
          {"Strikes 1 of 3  /  4 tasks done", P},
          {"Carry the parcel", P},
          {"0:00 left  /  pays 120 credits", P},
          {"3 streets north", C},
          {"", P},
          {"2   Give this task up (a strike)", C},
          {"3   Quit the job (the task counts as failed)", C},
          {"O closes", P},
          {"", P},
          {"", P},
          {"", P}}},
        {"no task in hand",
         mirror(offers(2), held_job(false)),
         0,
         {{"STRASSE COURIER", T},
          {"Strikes 1 of 3  /  4 tasks done", P},
          {"No task in hand. Each one you complete renews your visa.", P},
          {"", P},
          {"1   Start the next task", C},
          {"3   Quit the job (no penalty)", C},
          {"O closes", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P},
          {"", P}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(golden(c.state, c.now), c.lines) << c.name;
}

// Runs one frame before handing the app to a test, so the panel already exists when the first key
// is pressed.
struct JobsApp : FeatureApp {
    JobsApp() : FeatureApp(JobsPlugin{}) { frame(); }
    bool open() { return world().resource<kovali::JobsUi>().open; }
    // Collects the text of the job commands that reached the network, such as "take j1", so a test
    // can compare them with the choices it made.
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        for (auto& job : net().take_sent<Command::Job>())
            out.push_back(job.text);
        return out;
    }
    // Replaces the whole mission state, including any view or job set before.
    void mirror_of(MissionState state) { this->mission() = std::move(state); }
};

// Digits mean different things with and without a job: they take an offer, or they start, drop or
// quit. Each case opens the panel and then presses its keys in a single frame.
TEST(JobsKeys, ChoicesByDigit) {
    struct Case {
        const char* name;
        MissionState state;
        std::vector<KeyCode> keys;
        std::vector<std::string> sent;
        bool open_after;
    };
    // When two digits arrive together only the lowest acts, so one frame sends at most one
    // command. Starting a task is the only choice that closes the panel; taking, dropping and
    // quitting leave it open. Digit9 has no offer behind it, and Digit1 has no meaning during a
    // task, so neither sends anything. Escape comes before the digits: the panel closes and the
    // Digit1 pressed with it is lost.
    const std::vector<Case> cases = {
        {"Digit1 takes the first offer, the panel stays open",
         mirror(offers(3), std::nullopt),
         {KeyCode::Digit1},
         {"take j1"},
         true},
        {"Digit2 with Digit1 takes only the first",
         mirror(offers(3), std::nullopt),
         {KeyCode::Digit2, KeyCode::Digit1},
         {"take j1"},
         true},
        {"Digit6 takes the sixth offer",
         mirror(offers(8), std::nullopt),
         {KeyCode::Digit6},
         {"take j6"},
         true},
        {"Digit9 takes nothing", mirror(offers(8), std::nullopt), {KeyCode::Digit9}, {}, true},
        {"Digit1 starts a task and closes",
         mirror({}, held_job(false)),
         {KeyCode::Digit1},
         {"start"},
         false},
        {"Digit1 during a task does nothing",
         mirror({}, held_job(true)),
         {KeyCode::Digit1},
         {},
         true},
        {"Digit2 drops the task", mirror({}, held_job(true)), {KeyCode::Digit2}, {"drop"}, true},
        {"Digit3 quits", mirror({}, held_job(false)), {KeyCode::Digit3}, {"quit"}, true},
        {"Escape closes before any choice",
         mirror(offers(3), std::nullopt),
         {KeyCode::Escape, KeyCode::Digit1},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsApp app;
        app.mirror_of(c.state);
        // The panel is opened in a frame of its own, so the keys under test meet a panel that is
        // already open.
        app.frame({KeyCode::KeyO});
        ASSERT_TRUE(app.open());
        app.frame(c.keys);
        EXPECT_EQ(app.jobs(), c.sent);
        EXPECT_EQ(app.open(), c.open_after);
    }
}

// The steps build on each other in one app: the panel has to stay closed through every refused
// press so that the first accepted one is seen to open it.
TEST(JobsKeys, OpenAndClose) {
    JobsApp app;
    app.frame({KeyCode::KeyO, KeyCode::Escape});
    EXPECT_FALSE(app.open()) << "O and Escape in one frame";
    app.set_focused(false);
    app.frame({KeyCode::KeyO});
    EXPECT_FALSE(app.open()) << "no focus";
    app.set_focused(true);
    // The keyboard belongs to a conversation now, so O must not reach the panel although the
    // window has focus again.
    app.world().insert_resource(kovali::KeyboardOwner{.conversation = 12});
    app.frame({KeyCode::KeyO});
    EXPECT_FALSE(app.open()) << "talking to a resident";
    // Inserting the resource replaces the earlier one entirely, so the conversation is over and
    // typing is the only thing that blocks the key.
    app.world().insert_resource(kovali::KeyboardOwner{.chat_typing = true});
    app.frame({KeyCode::KeyO});
    EXPECT_FALSE(app.open()) << "typing";
    // A default owner means that nobody else holds the keyboard, which lifts the last obstacle.
    app.world().insert_resource(kovali::KeyboardOwner{});
    app.frame({KeyCode::KeyO});
    EXPECT_TRUE(app.open());
    app.frame();
    EXPECT_TRUE(app.open()) << "held O does not toggle";
    // An open panel closes by itself when the world is no longer ready, without a key press. The
    // same condition then refuses the next O.
    app.state().world_ready = false;
    app.frame();
    EXPECT_FALSE(app.open()) << "the world went away";
    app.frame({KeyCode::KeyO});
    EXPECT_FALSE(app.open()) << "and stays closed until it is back";
}

// Starting a task closes the panel whether or not the command could be queued, so a full queue
// cannot leave the player stuck in it.
TEST(JobsKeys, FullQueueStillCloses) {
    JobsApp app;
    app.mirror_of(mirror({}, held_job(false)));
    app.frame({KeyCode::KeyO});
    // From here on the network takes no commands, which is why the list of sent jobs stays empty.
    app.net().refuse(true);
    app.frame({KeyCode::Digit1});
    EXPECT_TRUE(app.jobs().empty());
    EXPECT_FALSE(app.open());
}

// Text components must be touched only when a line really differs, because a write marks the text
// as changed even if the new value is the same.
TEST(JobsPanel, WritesOnlyOnChange) {
    JobsApp app;
    app.mirror_of(mirror(offers(2), std::nullopt));
    app.frame({KeyCode::KeyO});
    // Rows are stored by their own index, since the order in which the query visits them is not
    // something to rely on.
    std::vector<std::string> texts(12);
    for (auto [line, text] :
         engine::ecs::Query<const kovali::jobs::Line&, const engine::ui::Text&>(app.world()))
        texts[line.index] = text.spans.at(0).text;
    EXPECT_EQ(texts[0], "JOBS");
    // Two offers put the closing hint in row 8: the heading, two introductions, a blank, two
    // offers and two summaries come before it.
    EXPECT_EQ(texts[8], "O closes");
    // Taken after the panel was filled, so only writes made by the next frame fall between this
    // tick and the current one.
    const engine::ecs::Tick before = app.world().change_tick();
    app.frame();
    const int changed =
        engine::ecs::Query<const kovali::jobs::Line&, engine::ecs::Changed<engine::ui::Text>>(
            app.world(), before, app.world().change_tick())
            .count();
    EXPECT_EQ(changed, 0) << "an unchanged open panel writes nothing";
    // This press closes the panel, so the change of offers that follows happens behind a closed
    // panel.
    app.frame({KeyCode::KeyO});
    // With a single offer an open panel would show "Job 1: About 1" in row 5. Finding the old
    // second offer there proves that nothing was written.
    app.mirror_of(mirror(offers(1), std::nullopt));
    app.frame();
    for (auto [line, text] :
         engine::ecs::Query<const kovali::jobs::Line&, const engine::ui::Text&>(app.world()))
        if (line.index == 5) {
            EXPECT_EQ(text.spans.at(0).text, "2   Job 2: 20 cr") << "a closed panel keeps its text";
        }
}

// The beacon shows only with a target and a ready world, and a city mission does not hide it while
// a stage mission does.
TEST(JobsBeacon, StandsOnTheTarget) {
    struct Case {
        const char* name;
        bool target;
        bool ready;
        int view;  // 0 none, 1 city, 2 stage
        bool shown;
    };
    const std::vector<Case> cases = {
        {"a target", true, true, 0, true},
        {"a target during a city mission", true, true, 1, true},
        {"a stage mission hides it", true, true, 2, false},
        {"no target", false, true, 0, false},
        {"world not ready", true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsApp app;
        // The job has a task in every case, so a missing target is enough by itself to hide the
        // beacon.
        JobStatus job = held_job(true);
        job.has_target = c.target;
        job.x = 10;
        job.y = 2;
        job.z = -4;
        MissionState state = mirror({}, job);
        // The view is read from JSON by the game's own reader. The fixture's argument picks a city
        // view for 1 and a stage view for 2.
        if (c.view != 0)
            state.view = *kovali_gameplay::read_mission_view(mission_test::view_json(c.view == 1));
        app.mirror_of(std::move(state));
        app.state().world_ready = c.ready;
        app.frame({}, 0.5);
        for (auto [transform, visibility] :
             engine::ecs::Query<const engine::transform::Transform&,
                                const engine::render::Visibility&,
                                engine::ecs::With<kovali::jobs::Beacon>>(app.world())) {
            // Inherited is the one value that counts as shown.
            EXPECT_EQ(visibility == engine::render::Visibility::Inherited, c.shown);
            // Where a hidden beacon stands does not matter, so its transform is left unchecked.
            if (!c.shown)
                continue;
            // The width pulses by up to 12 percent around 1.3. At 0.5 s the sine of 1.5 is about
            // 0.997, which gives a width of about 1.456.
            const float r = 1.3F * (1.0F + 0.12F * std::sin(3.0F * 0.5F));
            // The centre is 17 m above the target, 2 + 17 = 19, with x and z unchanged. These
            // whole numbers are exact in a float, so plain equality works.
            EXPECT_EQ(transform.translation, (glm::vec3{10, 19, -4}));
            EXPECT_FLOAT_EQ(transform.scale.x, r);
            EXPECT_FLOAT_EQ(transform.scale.y, 36.0F);
            EXPECT_FLOAT_EQ(transform.scale.z, r);
        }
    }
}

}  // namespace
