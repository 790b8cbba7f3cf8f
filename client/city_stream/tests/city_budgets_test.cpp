/*
 * Checks how many objects of each kind the city may hold at once, with separate limits for detail
 * and proxy records. The tests fill the city's maps and queues by hand instead of running frames,
 * then ask whether there is room for one more. Live records, retiring records and the despawn
 * queue all bear on that answer. The last test covers the list of ids that still need a proxy.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "city_fixture.hpp"
#include "kovali/city/city_stream.hpp"

namespace {

using city_scheduler::ObjectKind;
using city_stream::CityStream;
using city_stream::Retiring;
using city_test::place;
using Ids = std::vector<std::uint32_t>;

// A city of `towers` towers (ids 1..), `streets` streets (ids 10001..) and `lamps` lamps
// (ids 20001..), with the presentation's kinds.
CityStream city_of(std::uint32_t towers, std::uint32_t streets = 0, std::uint32_t lamps = 0) {
    // The id ranges stay apart as long as there are at most 10000 towers and 10000 streets.
    std::vector<kovali::world_contract::Placement> placements;
    for (std::uint32_t i = 0; i < towers; ++i)
        placements.push_back(place(1 + i, "tower", {static_cast<float>(i) * 20, 0, 0}));
    for (std::uint32_t i = 0; i < streets; ++i)
        placements.push_back(place(10001 + i, "avenue", {static_cast<float>(i) * 20, 0, 50}));
    for (std::uint32_t i = 0; i < lamps; ++i)
        placements.push_back(place(20001 + i, "lamp", {static_cast<float>(i) * 2, 0, 90}));
    CityStream city;
    city.install(city_test::catalog(), city_test::manifest(std::move(placements)),
                 city_test::presentation());
    // A single queued despawn denies room to every kind, so the tests must start with this queue
    // empty.
    city.despawn_queue.clear();
    return city;
}

TEST(CityBudgets, EachKindStopsAtItsBudget) {
    // The budget is the number of records at which room runs out, and the first id is where the
    // kind's id range begins in the city built below.
    struct Row {
        ObjectKind kind;
        bool proxy;
        std::uint32_t first_id;
        std::uint32_t budget;
    };
    for (const Row row :
         {Row{ObjectKind::Building, false, 1, 128}, Row{ObjectKind::Building, true, 1, 1800},
          Row{ObjectKind::Road, false, 10001, 256}, Row{ObjectKind::Road, true, 10001, 256},
          Row{ObjectKind::Prop, false, 20001, 512}, Row{ObjectKind::Prop, true, 20001, 512}}) {
        SCOPED_TRACE(testing::Message() << int(row.kind) << " proxy=" << row.proxy);
        // The counts equal the largest budget of each kind, so each id written to a map below
        // belongs to a real placement.
        CityStream city = city_of(1800, 256, 512);
        auto& live = row.proxy ? city.proxies : city.details;
        // Stops one short: for a budget of 128 it writes ids 1 to 127, and there is still room.
        // The id added further down is the 128th and closes it.
        for (std::uint32_t i = 0; i + 1 < row.budget; ++i)
            live[row.first_id + i] = 100000 + i;
        EXPECT_TRUE(city.has_room(row.kind, row.proxy));
        // The other map and the other kinds do not count.
        EXPECT_TRUE(city.has_room(
            row.kind == ObjectKind::Prop ? ObjectKind::Road : ObjectKind::Prop, row.proxy));
        live[row.first_id + row.budget - 1] = 1;
        EXPECT_FALSE(city.has_room(row.kind, row.proxy));
        EXPECT_TRUE(city.has_room(row.kind, !row.proxy));
    }
}

TEST(CityBudgets, DespawnQueueBlocksEveryKind) {
    // One tower and no live records are far below each budget, so a refusal can come only from the
    // queue.
    CityStream city = city_of(1);
    city.despawn_queue.push_back(5);
    for (const ObjectKind kind : {ObjectKind::Building, ObjectKind::Road, ObjectKind::Prop}) {
        EXPECT_FALSE(city.has_room(kind, false));
        EXPECT_FALSE(city.has_room(kind, true));
    }
}

TEST(CityBudgets, RetiringRecordsCountUntilDespawned) {
    CityStream city = city_of(128);
    // 127 live details leave exactly one place under the budget of 128.
    for (std::uint32_t id = 1; id <= 127; ++id)
        city.details[id] = id;
    EXPECT_TRUE(city.has_room(ObjectKind::Building, false));
    // A retiring detail of the kind counts; a proxy record, another kind or a street light
    // (kind 255) do not.
    city.retiring.push_back(Retiring{500, 2, false});
    city.retiring.push_back(Retiring{501, 0, true});
    city.retiring.push_back(Retiring{502, city_stream::no_kind, false});
    EXPECT_TRUE(city.has_room(ObjectKind::Building, false));
    // Kind 0 and not a proxy, so this record takes the last place: 127 + 1 = 128. Dropping it
    // gives the place back at once.
    city.retiring.push_back(Retiring{503, 0, false});
    EXPECT_FALSE(city.has_room(ObjectKind::Building, false));
    city.retiring.pop_back();
    EXPECT_TRUE(city.has_room(ObjectKind::Building, false));
}

TEST(CityBudgets, PendingProxyIdsOncePerIdInPlanOrder) {
    CityStream city = city_of(8);
    city.plan.detail_ids = {3, 1, 5, 2};
    city.plan.proxy_ids = {1, 6, 4, 3, 7};
    city.ready.insert(5);  // its scene took over
    city.proxies[6] = 66;  // already has a box
    // Detail ids come first: 3, 1 and 2, with 5 skipped as ready. Of the proxy ids, 1 and 3 are
    // repeats and 6 has its box, which leaves 4 and 7.
    EXPECT_EQ(city.pending_proxy_ids(), (Ids{3, 1, 2, 4, 7}));
    city.plan = {};
    EXPECT_TRUE(city.pending_proxy_ids().empty());
}

}  // namespace
