// The saved states of the room and chase missions as the client reads them: object and array
// forms, the array lengths each accepts, fixed-length arrays read at exactly their length, and
// values that break the missions' own tables.
#include <gtest/gtest.h>

#include "kovali/gameplay/mission/registry.hpp"

namespace kovali_gameplay::mission {
namespace {

// Each row goes through restore() and only acceptance is checked, not the values read. In array
// form the fields have a fixed order and trailing ones may be left out: the courier needs exactly
// 2 entries, blackout takes 3 to 5 and theft 2 to 5. One entry beyond the last field refuses the
// whole state, as courier_array_3 shows.
TEST(MissionStateReader, FormsAndLengths) {
    struct Case {
        std::string_view name;
        std::string_view id;
        std::string_view state;
        // True when restore() must give back a mission, false when it must return null.
        bool restores;
    };
    // Fixed-length arrays are refused both when short and when long: three cores instead of four
    // fail, and so do four blind values instead of three. An optional field may be absent, but
    // once present it must have its full length, as theft_short_cut shows.
    for (const Case& c : {
             Case{"courier", "skyline_courier", R"({"delivered":false})", true},
             Case{"courier_carrier", "skyline_courier", R"({"carrier":4,"delivered":false})", true},
             Case{"courier_array", "skyline_courier", R"([null,true])", true},
             Case{"courier_array_1", "skyline_courier", R"([null])", false},
             Case{"courier_array_3", "skyline_courier", R"([null,true,0])", false},
             Case{"courier_no_flag", "skyline_courier", R"({"carrier":4})", false},
             Case{"blackout", "blackout_run",
                  R"({"cores":[false,false,true,false],"strikes":1,"alert":[false,true,false]})",
                  true},
             Case{"blackout_array_3", "blackout_run",
                  R"([[false,false,false,false],0,[false,false,false]])", true},
             Case{"blackout_array_5", "blackout_run",
                  R"([[false,false,false,false],0,[false,false,false],[0,0,9],[]])", true},
             Case{"blackout_array_2", "blackout_run", R"([[false,false,false,false],0])", false},
             Case{"blackout_array_6", "blackout_run",
                  R"([[false,false,false,false],0,[false,false,false],[0,0,9],[],1])", false},
             Case{"blackout_short_cores", "blackout_run",
                  R"({"cores":[false,false,true],"strikes":1,"alert":[false,true,false]})", false},
             Case{"blackout_long_blind", "blackout_run",
                  R"({"cores":[false,false,true,false],"strikes":1,"alert":[false,true,false],)"
                  R"("blind":[0,0,0,0]})",
                  false},
             Case{"blackout_no_alert", "blackout_run",
                  R"({"cores":[false,false,true,false],"strikes":1})", false},
             Case{"theft", "signal_theft", R"({"hacked":[false,false,false],"progress":[0,0.5,1]})",
                  true},
             Case{"theft_array_2", "signal_theft", R"([[false,false,false],[0,0,0]])", true},
             Case{"theft_array_5", "signal_theft", R"([[true,true,true],[0,0,0],900,[0,7000],[]])",
                  true},
             Case{"theft_array_1", "signal_theft", R"([[false,false,false]])", false},
             Case{"theft_array_6", "signal_theft",
                  R"([[true,true,true],[0,0,0],900,[0,7000],[],0])", false},
             Case{"theft_short_cut", "signal_theft",
                  R"({"hacked":[false,false,false],"progress":[0,0,0],"cut":[0]})", false},
             Case{"theft_short_progress", "signal_theft",
                  R"({"hacked":[false,false,false],"progress":[0,0]})", false},
         }) {
        // EXPECT lets the loop go on after a failure, so the row name is needed to tell which
        // state broke.
        EXPECT_EQ(registry().restore(c.id, c.state) != nullptr, c.restores) << c.name;
    }
}

// The whole dumped text is compared, so a field that starts to be saved by mistake fails here just
// as a missing one does. Keys come out in alphabetical order, unlike the field order of the array
// form.
TEST(MissionStateReader, ServerOnlyFieldsAreNotSaved) {
    const auto theft = registry().create("signal_theft", 1);
    // ASSERT stops the test before a null mission is dereferenced.
    ASSERT_TRUE(theft);
    EXPECT_EQ(theft->save().dump(),
              R"({"alarm_at":null,"cut":[0,0],"hacked":[false,false,false],"links":[],)"
              R"("progress":[0.0,0.0,0.0]})");
    // A field without a value is written as null rather than dropped, so carrier appears even in a
    // new mission.
    const auto courier = registry().create("skyline_courier", 1);
    ASSERT_TRUE(courier);
    EXPECT_EQ(courier->save().dump(), R"({"carrier":null,"delivered":false})");
    const auto blackout = registry().create("blackout_run", 1);
    ASSERT_TRUE(blackout);
    EXPECT_EQ(blackout->save().dump(),
              R"({"alert":[false,false,false],"blind":[0,0,0],"cores":[false,false,false,false],)"
              R"("links":[],"strikes":0})");
}

}  // namespace
}  // namespace kovali_gameplay::mission
