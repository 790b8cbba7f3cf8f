// Trails, their packed saved form, and the wall geometry the rules and the guides share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kovali/gameplay/numeric.hpp"
#include "kovali/gameplay/show/afterimage.hpp"

namespace kovali_gameplay::show::afterimage {
namespace {

constexpr float kGrace = 6.0f;    // the newest metres of one's own trail are no wall
constexpr float kTouch = 0.45f;   // closer than this to a wall touches it
constexpr float kDeviate = 0.3f;  // a bend this far off the line fixes a vertex
constexpr std::int64_t kMinGap = 150;
constexpr std::int64_t kMaxGap = 1000;

// Goes through unsigned so that overflow wraps instead of being undefined. Together with wrap_sub
// it restores extreme values: 2147483647 minus -2147483648 wraps to -1, and adding that back gives
// 2147483647 again.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Metres to whole decimetres: rounded halves away from zero, saturating at the i32 bounds.
std::int32_t decimetres(float metres) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        round_saturate_i64(10.0f * metres), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

std::int64_t signed_ms(std::uint64_t t) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(t, std::numeric_limits<std::int64_t>::max()));
}

// The distance from p to the segment a–b (projection clamped to the segment).
float segment_distance(Spot p, Spot a, Spot b) {
    const float sx = b.x - a.x;
    const float sz = b.z - a.z;
    const float len2 = sx * sx + sz * sz;
    float u = 0.0f;
    // Equal ends are normal, as a new trail starts with the same point twice; u then stays 0 and
    // the distance is to a.
    if (len2 >= 0.000001f)
        u = std::clamp(((p.x - a.x) * sx + (p.z - a.z) * sz) / len2, 0.0f, 1.0f);
    const float dx = a.x + sx * u - p.x;
    const float dz = a.z + sz * u - p.z;
    return std::sqrt(dx * dx + dz * dz);
}

Spot lerp(Spot a, Spot b, float s) {
    return {a.x + (b.x - a.x) * s, a.z + (b.z - a.z) * s};
}

void lower(float& clear, float v) {
    if (v < clear)
        clear = v;  // NaN never lowers
}

}  // namespace

// Stores tenths of a metre and whole steps of 50 ms, with time rounded down: 1234 ms becomes 24,
// which ms reads back as 1200.
Point Point::at(Spot s, std::uint64_t now) {
    return {decimetres(s.x), decimetres(s.z),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(now / 50))};
}

Spot Point::spot() const {
    return {static_cast<float>(x) / 10.0f, static_cast<float>(z) / 10.0f};
}

std::int64_t Point::ms() const {
    return static_cast<std::int64_t>(t) * 50;
}

namespace delta {

// Packs x, z and t as differences from the point before, so order matters. After (10, 20, 4), the
// point (12, 19, 5) becomes 2, -1, 1.
std::vector<std::int32_t> serialize(std::span<const Point> points) {
    std::vector<std::int32_t> out;
    out.reserve(points.size() * 3);
    Point prev{};
    for (const Point& p : points) {
        out.push_back(wrap_sub(p.x, prev.x));
        out.push_back(wrap_sub(p.z, prev.z));
        out.push_back(wrap_sub(p.t, prev.t));
        prev = p;
    }
    return out;
}

std::vector<Point> deserialize(std::span<const std::int32_t> packed) {
    std::vector<Point> out;
    out.reserve(packed.size() / 3);
    Point run{};
    // An incomplete triple at the end is ignored: seven numbers give two points.
    for (std::size_t i = 0; i + 3 <= packed.size(); i += 3) {
        run = {wrap_add(run.x, packed[i]), wrap_add(run.z, packed[i + 1]),
               wrap_add(run.t, packed[i + 2])};
        out.push_back(run);
    }
    return out;
}

}  // namespace delta

// Wall life in milliseconds, rising from 6000 to 12000 over the first four fifths of the round.
// With a duration of 80000 the ramp ends at 64000, and t of 32000 gives 9000. A zero duration
// never reaches the division.
float lifetime(std::uint64_t t, std::uint64_t duration) {
    const std::uint64_t d = duration * 4 / 5;
    float f = 1.0f;
    if (t == 0)
        f = 0.0f;
    else if (t < d)
        f = static_cast<float>(t) / static_cast<float>(d);
    return 6000.0f + 6000.0f * f;
}

// Half width of the play area: 29 until 20 s, then shrinking evenly to 17 at 70 s. At 45 s it is
// 23.
float boundary(std::uint64_t t) {
    float k = 0.0f;
    if (t >= 70000)
        k = 1.0f;
    else if (t > 20000)
        k = static_cast<float>(t - 20000) / 50000.0f;
    return 29.0f - 12.0f * k;
}

// The last point is a moving head and the ones before it are fixed vertices. Once two points
// exist, a call either moves the head or leaves it as a vertex and adds a new head, then trims the
// front.
void Trail::track(Spot s, std::uint64_t now, std::uint64_t life, std::uint64_t limit) {
    auto& list = p.list;
    const Point q = Point::at(s, now);
    if (list.empty()) {
        list.push_back(q);
        list.push_back(q);
        return;
    }
    if (list.size() == 1) {
        list.push_back(q);
        return;
    }
    const Point v = list[list.size() - 2];
    // head refers into the list, so it must not be used after the push_back below.
    Point& head = list.back();
    const std::int64_t tv = v.ms();
    // Passed head positions are kept until the next vertex, to measure how far the path strays
    // from the straight line between v and s.
    dropped.push_back(head.spot());
    float deviation = 0.0f;
    for (const Spot& d : dropped) {
        const float e = segment_distance(d, v.spot(), s);
        if (e > deviation)
            deviation = e;
    }
    const std::int64_t at = signed_ms(now);
    // Under 150 ms from the last vertex the head just moves; up to 1000 ms it moves unless the
    // path has bent more than 0.3 m. A straight run thus gains a vertex about once a second, a
    // turn sooner.
    if (at < tv + kMinGap || (at < tv + kMaxGap && !(deviation > kDeviate))) {
        head = q;
    } else {
        list.push_back(q);
        dropped.clear();
    }
    const std::int64_t lifespan = signed_ms(life);
    while (list.size() >= 3) {
        // The oldest segment goes once its newer end has outlived life, or while the list exceeds
        // limit. At least two points remain.
        if (list.size() <= limit && !(list[1].ms() + lifespan < at))
            break;
        list.erase(list.begin());
        ++base;
    }
}

// Cuts segment k to the window from..to. With times 1000 to 2000 and from at 1250, the first
// quarter is gone, so a wall shortens smoothly as it expires. Equal times give a single point
// instead of a division by zero.
std::optional<Part> Trail::parts(std::int64_t from, std::int64_t to, std::size_t k) const {
    const auto& list = p.list;
    if (k + 1 >= list.size())
        return std::nullopt;
    const std::int64_t f = list[k].ms();
    const std::int64_t d = list[k + 1].ms();
    if (!(d >= from && to >= f && from < to))
        return std::nullopt;
    float s0 = 0.0f;
    float s1 = 0.0f;
    if (f < d) {
        const auto span = static_cast<float>(d - f);
        s0 = static_cast<float>(std::max<std::int64_t>(from - f, 0)) / span;
        s1 = static_cast<float>(std::min(to, d) - f) / span;
    }
    const Spot a = list[k].spot();
    const Spot b = list[k + 1].spot();
    return Part{k, lerp(a, b, s0), lerp(a, b, s1)};
}

std::vector<Wall> State::walls(const std::map<std::uint32_t, Trail>& trails, std::uint64_t duration,
                               std::uint64_t now, std::uint32_t viewer) {
    std::vector<Wall> out;
    if (trails.empty())
        return out;
    const float l = lifetime(now, duration);
    const std::int64_t to = signed_ms(now);
    for (const auto& [key, trail] : trails) {
        const std::uint64_t life = saturate_u64(key < kPhantomKey ? l : 0.75f * l);
        const std::int64_t from = signed_ms(saturating_sub(now, life));
        const std::size_t n = trail.p.list.size();
        if (n < 2)
            continue;
        if (key != viewer) {
            for (std::size_t k = 0; k + 1 < n; ++k) {
                if (const auto part = trail.parts(from, to, k))
                    out.push_back({part->a, key, part->b});
            }
            continue;
        }
        // Walks back from the newest segment, using up the 6 m of grace. If the newest pieces are
        // 4 m and 5 m long, the first is left out, the second keeps its older 3 m, and older ones
        // count whole.
        float g = kGrace;
        for (std::size_t k = n - 1; k-- > 0;) {
            const auto part = trail.parts(from, to, k);
            if (!part)
                continue;
            const float dx = part->b.x - part->a.x;
            const float dz = part->b.z - part->a.z;
            const float length = std::sqrt(dx * dx + dz * dz);
            if (g <= 0.0f)
                out.push_back({part->a, key, part->b});
            else if (length > g)
                out.push_back({part->a, key, lerp(part->a, part->b, 1.0f - g / length)});
            g -= length;
        }
    }
    return out;
}

// Returns the key of the first wall hit, so list order decides between several. The end point is
// tested for nearness, then the path for a crossing: a 1 m step can jump the 0.9 m band that the
// nearness test covers.
std::optional<std::uint32_t> State::touched(std::span<const Wall> walls, Spot a, Spot b) {
    const float mx = b.x - a.x;
    const float mz = b.z - a.z;
    const float m = std::sqrt(mx * mx + mz * mz);
    for (const Wall& w : walls) {
        if (segment_distance(b, w.a, w.b) < kTouch)
            return w.key;
        if (!(m > 0.001f))
            continue;
        const float ux = mx / m;
        const float uz = mz / m;
        const float sx = w.b.x - w.a.x;
        const float sz = w.b.z - w.a.z;
        const float den = ux * sz - uz * sx;
        if (!(std::fabs(den) >= 0.000001f))
            continue;
        const float wx = w.a.x - a.x;
        const float wz = w.a.z - a.z;
        // tau is metres along the move and sigma the fraction along the wall where the two lines
        // meet; a hit needs both in range.
        const float tau = (sz * wx - sx * wz) / den;
        const float sigma = (uz * wx - ux * wz) / den;
        if (tau >= 0.0f && tau <= m && sigma >= 0.0f && sigma <= 1.0f)
            return w.key;
    }
    return std::nullopt;
}

std::pair<float, float> State::steer(std::span<const Wall> obstacles, Spot p, float heading,
                                     std::optional<Spot> chase, std::uint64_t now) {
    static constexpr float kOffsets[10] = {0.0f, 0.4f,  -0.4f, 0.85f, -0.85f,
                                           1.4f, -1.4f, 2.1f,  -2.1f, kPi};
    // Looks at the boundary 1.5 s ahead, so a heading isn't chosen for room that is about to
    // vanish.
    const float lim = boundary(saturating_add_u64(now, 1500)) - 0.8f;
    float best = std::numeric_limits<float>::lowest();
    std::pair<float, float> result{heading, 0.0f};
    for (float delta : kOffsets) {
        const float theta = heading + delta;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // Three parallel rays 0.7 m apart give the path some width; the shortest decides.
        const Spot probes[3] = {
            p, {p.x - 0.7f * s, p.z + 0.7f * c}, {p.x + 0.7f * s, p.z - 0.7f * c}};
        float clear = 16.0f;
        for (const Spot& q : probes) {
            float d = 16.0f;
            if (std::fabs(c) > 0.0001f)
                lower(d, std::max(((c > 0.0f ? lim : -lim) - q.x) / c, 0.0f));
            if (std::fabs(s) > 0.0001f)
                lower(d, std::max(((s > 0.0f ? lim : -lim) - q.z) / s, 0.0f));
            for (const Wall& w : obstacles) {
                const float svx = w.b.x - w.a.x;
                const float svz = w.b.z - w.a.z;
                const float den = c * svz - s * svx;
                if (std::fabs(den) >= 0.000001f) {
                    const float wx = w.a.x - q.x;
                    const float wz = w.a.z - q.z;
                    const float r = (svz * wx - svx * wz) / den;
                    const float sigma = (s * wx - c * wz) / den;
                    if (r >= 0.0f && sigma >= 0.0f && sigma <= 1.0f)
                        lower(d, r);
                }
                // Wall ends within 0.6 m of the ray block it too. This catches a body standing
                // still, whose wall has no length and is skipped by the crossing test above.
                for (const Spot& e : {w.a, w.b}) {
                    const float along = c * (e.x - q.x) + s * (e.z - q.z);
                    if (along >= 0.0f && std::fabs(c * (e.z - q.z) - s * (e.x - q.x)) < 0.6f)
                        lower(d, along);
                }
            }
            lower(clear, d);
        }
        // Turning costs 0.8 per radian. With 3 m clear ahead the score is 3, while 10 m clear at
        // 0.85 rad scores 9.32 and wins; on a tie the earlier offset stays. A chase direction adds
        // up to 2.5 for heading along it.
        float score = clear - 0.8f * std::fabs(delta);
        if (chase)
            score = clear + 2.5f * (c * chase->x + s * chase->z) - 0.8f * std::fabs(delta);
        if (score > best) {
            best = score;
            result = {theta, clear};
        }
    }
    return result;
}

}  // namespace kovali_gameplay::show::afterimage
