/*
 * Runs the asset server inside a real app, with files in a scratch folder and a small text format
 * whose lines can fail, name dependencies or add labelled parts. A test writes files, asks for
 * handles, and calls settle() to wait for the worker and run a frame that stores the results. It
 * then checks states, stored values and the events read since the last look. Handles must stay in
 * scope for as long as a test expects its asset to exist.
 */
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <engine/asset/asset_plugin.hpp>

#include <kovali/testing/scratch_folder.hpp>

namespace engine::asset {
namespace {

struct Text {
    std::string value;
    // Strong handles to dependencies and labelled parts, so the parent keeps them alive.
    std::vector<Handle<Text>> parts;
};

// Lines of a .txt document: "fail" refuses the file, "dep NAME" loads NAME as a dependency,
// "label NAME VALUE" adds a sub-asset; any other line is the text.
class TextLoader final : public TypedAssetLoader<Text> {
  public:
    std::vector<std::string> extensions() const override { return {"txt"}; }
    std::expected<Text, std::string> load(std::span<const std::uint8_t> bytes,
                                          LoadContext& context) const override {
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        Text out;
        for (std::string line; std::getline(in, line);) {
            if (line == "fail") {
                // Gives up the whole file, including any text or parts gathered from earlier
                // lines.
                return std::unexpected(std::string("refused by the loader"));
            }
            if (line.starts_with("dep ")) {
                // The name is relative to the document: \"dep tex.txt\" in parts/mid.txt asks for
                // parts/tex.txt.
                out.parts.push_back(context.load<Text>(line.substr(4)));
            } else if (line.starts_with("label ")) {
                // Searches from just after \"label \". For \"label Greeting hello\" the space is
                // at 14, so the name is the 8 characters from 6 and the value starts at 15.
                auto space = line.find(' ', 6);
                out.parts.push_back(context.add_labeled_asset(line.substr(6, space - 6),
                                                              Text{line.substr(space + 1), {}}));
            } else {
                // Lines are joined without a separator, since getline has removed the line break.
                out.value += line;
            }
        }
        return out;
    }
};

class Server : public ::testing::Test {
  protected:
    Server() {
        std::filesystem::create_directories(scratch.path() / "assets");
        std::filesystem::create_directories(scratch.path() / "cache");
        register_asset_source(app, "user-avatar", scratch.path() / "cache");
        AssetPlugin plugin;
        plugin.file_path = (scratch.path() / "assets").string();
        app.add_plugins(plugin);
        init_asset<Text>(app);
        register_asset_loader(app, std::make_shared<TextLoader>());
    }
    // Names are relative to the scratch folder and not to a source, so \"assets/a.txt\" is what a
    // test later loads as \"a.txt\".
    void write(const std::string& name, const std::string& content) {
        auto path = scratch.path() / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a load can ask for it.
        std::ofstream(path, std::ios::binary) << content;
    }
    AssetServer& server() { return app.world().resource_mut<AssetServer>(); }
    const Assets<Text>& texts() { return app.world().resource<Assets<Text>>(); }
    // Frames until no load is in flight and the finished ones are stored.
    void settle() {
        // A time bound, not a count of yields: a loaded machine may need many.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server().loads_in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // Fails the test on a timeout, but returns only from settle(); the calling test carries
        // on.
        ASSERT_EQ(server().loads_in_flight(), 0u);
        ASSERT_TRUE(app.update().has_value());
    }
    // Gives only what was sent since the last call, because the cursor lives in the fixture and
    // moves on with each read.
    std::vector<AssetEvent<Text>> events() {
        std::vector<AssetEvent<Text>> out;
        ecs::MessageReader<AssetEvent<Text>> reader(
            app.world().find_resource<ecs::Messages<AssetEvent<Text>>>(), &cursor);
        for (const auto& e : reader.read()) {
            out.push_back(e);
        }
        return out;
    }
    std::vector<AssetLoadFailedEvent<Text>> failures() {
        std::vector<AssetLoadFailedEvent<Text>> out;
        ecs::MessageReader<AssetLoadFailedEvent<Text>> reader(
            app.world().find_resource<ecs::Messages<AssetLoadFailedEvent<Text>>>(), &failed_cursor);
        for (const auto& e : reader.read()) {
            out.push_back(e);
        }
        return out;
    }

    // Declared before app, so it is destroyed after it and the folder outlives the app that reads
    // from it.
    ScratchFolder scratch;
    app::App app;
    ecs::MessageCursor cursor;
    ecs::MessageCursor failed_cursor;
};

// The same file name in two sources must give two assets, each with its own content.
TEST_F(Server, ReadsTheDefaultAndTheNamedSource) {
    write("assets/a.txt", "from the asset root");
    write("cache/a.txt", "from the avatar cache");
    auto plain = server().load<Text>("a.txt");
    auto cached = server().load<Text>("user-avatar://a.txt");
    settle();
    ASSERT_NE(texts().get(plain), nullptr);
    ASSERT_NE(texts().get(cached), nullptr);
    EXPECT_EQ(texts().get(plain)->value, "from the asset root");
    EXPECT_EQ(texts().get(cached)->value, "from the avatar cache");
    EXPECT_EQ(server().get_path(cached.untyped_id())->to_string(), "user-avatar://a.txt");
}

TEST_F(Server, OnePathIsLoadedOnceWhileAHandleLives) {
    write("assets/a.txt", "x");
    auto first = server().load<Text>("a.txt");
    // The leading \"./\" is cleaned away, so both requests share one key and the second finds the
    // handle of a load that may still be running.
    auto second = server().load<Text>("./a.txt");
    EXPECT_EQ(first, second);
    settle();
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(server().get_handle<Text>("a.txt"), first);
}

TEST_F(Server, PathsLeavingTheirRootAreRefusedAndNothingIsRead) {
    // Lies beside both source folders, one step above either root, so a path that escaped would
    // find a real file.
    write("secret.txt", "secret");
    auto outside = server().load<Text>("../secret.txt");
    auto from_avatar = server().load<Text>("user-avatar://../secret.txt");
    // The document itself is good; only its dependency points outside the root.
    write("assets/doc.txt", "doc\ndep ../../secret.txt");
    auto doc = server().load<Text>("doc.txt");
    settle();
    settle();
    EXPECT_EQ(server().load_state(outside.untyped_id()), LoadState::Failed);
    EXPECT_EQ(server().load_state(from_avatar.untyped_id()), LoadState::Failed);
    EXPECT_NE(server().load_error(outside.untyped_id())->find("leaves the root"),
              std::string::npos);
    EXPECT_EQ(server().load_state(doc.untyped_id()), LoadState::Loaded);
    EXPECT_EQ(server().dependency_load_state(doc.untyped_id()), DependencyLoadState::Failed);
    // The refused dependency still left a handle in the document, but there is no asset behind it.
    ASSERT_EQ(texts().get(doc)->parts.size(), 1u);
    EXPECT_EQ(texts().get(texts().get(doc)->parts[0]), nullptr);
    // Only doc.txt is stored, so the secret was not loaded under some other handle.
    EXPECT_EQ(texts().size(), 1u);
}

TEST_F(Server, MissingAndRefusedFilesFailWithAnEvent) {
    write("assets/broken.txt", "fail");
    auto missing = server().load<Text>("missing.txt");
    auto broken = server().load<Text>("broken.txt");
    // TextLoader names only txt, so this fails for want of a loader and not because the file is
    // missing.
    auto no_loader = server().load<Text>("picture.png");
    settle();
    EXPECT_EQ(server().load_state(missing.untyped_id()), LoadState::Failed);
    EXPECT_EQ(server().load_error(missing.untyped_id()), "asset \"missing.txt\" not found");
    EXPECT_EQ(server().load_error(broken.untyped_id()), "refused by the loader");
    EXPECT_EQ(server().load_state(no_loader.untyped_id()), LoadState::Failed);
    EXPECT_EQ(server().recursive_dependency_load_state(broken.untyped_id()),
              RecursiveDependencyLoadState::Failed);
    auto failed = failures();
    // One event for each of the three failures, whichever step they failed in.
    ASSERT_EQ(failed.size(), 3u);
    std::vector<std::string> paths;
    for (const auto& f : failed) {
        paths.push_back(f.path);
    }
    // Looked up by value, so the test does not depend on the order of the events.
    EXPECT_NE(std::ranges::find(paths, "missing.txt"), paths.end());
    EXPECT_NE(std::ranges::find(paths, "broken.txt"), paths.end());
}

TEST_F(Server, FailedDeepDependencyFailsTheRecursiveStateOnly) {
    write("assets/scene.txt", "scene\ndep parts/mid.txt");
    write("assets/parts/mid.txt", "mid\ndep tex.txt");
    write("assets/parts/tex.txt", "fail");
    auto scene = server().load<Text>("scene.txt");
    // Four rounds for a tree of three files, which leaves room for each level to be found, loaded
    // and stored.
    for (int i = 0; i < 4; ++i) {
        settle();
    }
    auto id = scene.untyped_id();
    EXPECT_EQ(server().load_state(id), LoadState::Loaded);
    // The only direct dependency, mid.txt, did load. The failure in tex.txt is one level further
    // down, where only the recursive state looks.
    EXPECT_EQ(server().dependency_load_state(id), DependencyLoadState::Loaded);
    EXPECT_EQ(server().recursive_dependency_load_state(id), RecursiveDependencyLoadState::Failed);
    EXPECT_FALSE(server().is_loaded_with_dependencies(id));
    for (const auto& e : events()) {
        EXPECT_NE(e.kind, AssetEventKind::LoadedWithDependencies);
    }
}

TEST_F(Server, LoadedWithDependenciesComesOnceTheWholeTreeIsIn) {
    write("assets/scene.txt", "scene\ndep parts/mid.txt");
    write("assets/parts/mid.txt", "mid\ndep tex.txt");
    write("assets/parts/tex.txt", "tex");
    auto scene = server().load<Text>("scene.txt");
    int loaded = 0;
    for (int i = 0; i < 3; ++i) {
        settle();
        for (const auto& e : events()) {
            // Adds one for each matching event. The id check leaves out events about mid.txt and
            // tex.txt.
            loaded += e.kind == AssetEventKind::LoadedWithDependencies && e.id == scene.id();
        }
    }
    EXPECT_TRUE(server().is_loaded_with_dependencies(scene.untyped_id()));
    // Counted over all the rounds, so an event repeated in a later frame would show up here.
    EXPECT_EQ(loaded, 1);
}

TEST_F(Server, LabelsNameSubAssets) {
    write("assets/doc.txt", "label Greeting hello\nlabel Other bye");
    auto greeting = server().load<Text>("doc.txt#Greeting");
    // Both labels are asked for before the file is stored, so they wait on the same load and are
    // settled together.
    auto missing = server().load<Text>("doc.txt#Missing");
    settle();
    ASSERT_EQ(server().load_state(greeting.untyped_id()), LoadState::Loaded);
    EXPECT_EQ(texts().get(greeting)->value, "hello");
    EXPECT_EQ(server().load_state(missing.untyped_id()), LoadState::Failed);
    EXPECT_EQ(server().load_error(missing.untyped_id()),
              "\"doc.txt\" has no engine::asset::{anonymous}::Text labelled \"Missing\"");
    // Asked for after the file is in: the live sub-asset is found without a new load.
    auto other = server().load<Text>("doc.txt#Other");
    // No settle() comes between the request and this check, so the state cannot come from a new
    // load.
    EXPECT_EQ(server().load_state(other.untyped_id()), LoadState::Loaded);
    EXPECT_EQ(texts().get(other)->value, "bye");
}

TEST_F(Server, EventsFollowAddModifyAndTheLastHandle) {
    write("assets/a.txt", "a");
    auto handle = server().load<Text>("a.txt");
    settle();
    auto id = handle.id();
    // With no dependencies to wait for, both events arrive in the same frame, Added first.
    EXPECT_EQ(events(),
              (std::vector<AssetEvent<Text>>{{AssetEventKind::Added, id},
                                             {AssetEventKind::LoadedWithDependencies, id}}));
    // Taking mutable access is enough to have the change reported; the event shows after the next
    // frame.
    app.world().resource_mut<Assets<Text>>().get_mut(id)->value = "changed";
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(events(), (std::vector<AssetEvent<Text>>{{AssetEventKind::Modified, id}}));
    auto weak = handle.clone_weak();
    EXPECT_FALSE(weak.is_strong());
    // Replaces the only strong handle. The weak copy does not count, so the next frame removes the
    // asset.
    handle = Handle<Text>();
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(events(), (std::vector<AssetEvent<Text>>{{AssetEventKind::Removed, id}}));
    EXPECT_EQ(texts().get(weak), nullptr);
    // The record has gone with the asset, so there is no state at all, not even a failed one.
    EXPECT_EQ(server().get_load_state(weak.untyped_id()), std::nullopt);
}

TEST_F(Server, ALabelNeededAgainAfterItsReleaseIsLoadedAgain) {
    write("assets/doc.txt", "label Scene0 first");
    auto first = server().load<Text>("doc.txt#Scene0");
    settle();
    settle();
    // Just the label's asset is left, although the file produced one of its own as well.
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts().get(first)->value, "first");
    first = Handle<Text>();
    // The file's own asset went once its label was in; the label goes now.
    settle();
    EXPECT_TRUE(texts().empty());
    // New content under the same name shows whether the second request really reads the file
    // again.
    write("assets/doc.txt", "label Scene0 second");
    auto again = server().load<Text>("doc.txt#Scene0");
    settle();
    ASSERT_EQ(server().load_state(again.untyped_id()), LoadState::Loaded);
    EXPECT_EQ(texts().get(again)->value, "second");
}

TEST_F(Server, AHandleDroppedWhileLoadingLeavesNothingBehind) {
    write("assets/a.txt", "a");
    // The handle is a temporary that dies at the end of this statement; only the id is kept, and
    // an id does not hold the asset.
    auto id = server().load<Text>("a.txt").untyped_id();
    settle();
    settle();
    EXPECT_TRUE(texts().empty());
    // Finishing the load must not bring back a record that no handle refers to.
    EXPECT_EQ(server().get_load_state(id), std::nullopt);
}

TEST_F(Server, AddedAssetsLiveAsLongAsTheirHandles) {
    // No path or loader is involved, yet the asset follows the same rule: it goes in the frame
    // after its last strong handle.
    auto handle = app.world().resource_mut<Assets<Text>>().add(Text{"made in code", {}});
    ASSERT_TRUE(app.update().has_value());
    EXPECT_EQ(texts().get(handle)->value, "made in code");
    handle = Handle<Text>();
    ASSERT_TRUE(app.update().has_value());
    EXPECT_TRUE(texts().empty());
}

}  // namespace
}  // namespace engine::asset
