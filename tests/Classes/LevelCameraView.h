// The song level (level1 of the roads) as its game camera shows it, from the level's
// own description: the track's 21 centre points at x = 0.1 (i - 10)^2,
// z = 5 i joined straight, slot 0's distance curve, and the camera standing
// 2 above and 6 behind the rider's track position in the track's frame
// (moved by the share of the rider's lateral offset it follows), looking
// at it, 60 degrees high, once the camera keys hand it to the rider.  The rider's colours are its unlit
// materials'; the track's is its Lambert grey under the sun and the
// ambient.
#pragma once

#include "tests/Classes/PlayerTestSupport.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace levelview
{
// The player run headless on a level bundle beside it for FRAMES ticks, in
// a sandbox and state folder of the test's own, writing a screenshot
// DIR/TICK.png at each of TICKS; the log comes back, the exit status in
// *status; EXTRA joins the command line as it is.
inline std::string RunWithShots(const zeruz_test::TempDir& dir, const std::string& bundleName, int frames, const std::vector<int>& ticks, int* status,
                                const std::string& extra = "")
{
    const std::string player = zeruz_test::PlayerPath(), out = dir.File("out.txt");
    std::string command = "ZERUZ_SANDBOX_ROOT=" + zeruz_test::Quote(dir.File("sandbox")) + " XDG_STATE_HOME=" + zeruz_test::Quote(dir.File("state")) + " " +
                          zeruz_test::Quote(player) + " --headless --bundle " + zeruz_test::Quote(player.substr(0, player.rfind('/') + 1) + bundleName) +
                          " --frames " + std::to_string(frames) + extra;
    for (int tick : ticks)
        command += " --screenshot-at " + std::to_string(tick) + ":" + zeruz_test::Quote(dir.File(std::to_string(tick) + ".png"));
    command += " >" + zeruz_test::Quote(out) + " 2>&1 </dev/null";
    *status = std::system(command.c_str());
    return zeruz_test::ReadFile(out);
}

struct V3
{
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 Unit(V3 a) { return a * (1.0 / std::sqrt(Dot(a, a))); }
const V3 kUp{0, 1, 0};

// Slot 0's distance along the track (0 to 1) at a level time: its curve
// from 0 at 0 s to 1 at 20 s, with flat ends.
inline double SlotDistance(double t)
{
    const double u = std::min(std::max(t / 20.0, 0.0), 1.0);
    return 3.0 * u * u - 2.0 * u * u * u;
}

inline V3 TrackPoint(int i) { return {0.1 * double((i - 10) * (i - 10)), 0.0, 5.0 * i}; }

// The centre at curve time s (0 to 20), joined straight.
inline V3 TrackCentre(double s)
{
    s = std::min(std::max(s, 0.0), 19.999);
    const int i = static_cast<int>(std::floor(s));
    return TrackPoint(i) + (TrackPoint(i + 1) - TrackPoint(i)) * (s - i);
}

// The track's forward at s (1 to 19): the neighbours' chords of the two
// points around it, each normalized, blended and normalized.
inline V3 TrackForward(double s)
{
    s = std::min(std::max(s, 1.0), 18.999);
    const int i = static_cast<int>(std::floor(s));
    const V3 a = Unit(TrackPoint(i + 1) - TrackPoint(i - 1)), b = Unit(TrackPoint(i + 2) - TrackPoint(i));
    return Unit(a + (b - a) * (s - i));
}

// Right of a forward under the world's up.
inline V3 TrackRight(V3 forward) { return Unit(Cross(kUp, forward)); }

struct Camera
{
    V3 position, forward, right, up;
};

// The share of the rider's lateral offset the camera follows at a level
// time: the timeline turns the settings' lateral follow from 0 at 0 s to 1
// at 20 s, linearly.
inline double LateralFollow(double level) { return std::min(std::max(level / 20.0, 0.0), 1.0); }

// The game camera at a level time over the rider lateral units to the
// right of the track's centre at its distance: at 2 up and 6 back in the
// track's frame from the centre moved by the followed share of the offset,
// looking 0.001 ahead of that point.
// The camera framing a target point along a forward: 2 up and 6 back,
// looking 0.001 ahead of the point.
// LIFT and BACK add to those (the camera offset's y and -z).
inline Camera CameraFraming(V3 t, V3 f, double lift = 0.0, double back = 0.0)
{
    Camera c;
    c.position = t + kUp * (2.0 + lift) - f * (6.0 + back);
    c.forward = Unit(t + f * 0.001 - c.position);
    c.right = TrackRight(c.forward);
    c.up = Cross(c.forward, c.right);
    return c;
}

inline Camera CameraAt(double level, double lateral, double lift = 0.0, double back = 0.0)
{
    const double s = 20.0 * SlotDistance(level);
    const V3 f = TrackForward(s), t = TrackCentre(s) + TrackRight(f) * (lateral * LateralFollow(level));
    return CameraFraming(t, f, lift, back);
}

// The level times within which the rider first reaches a gate spanning z
// from near to far and passes it: a zone fires once a probe's ray (the
// frame's step plus 1.25 ahead) meets its box, the rider at z = 100 times
// its slot distance.
inline void GateHitWindow(double frame, double nearZ, double farZ, double* earliest, double* latest)
{
    const auto z = [](double t) { return 100.0 * SlotDistance(t); };
    *earliest = *latest = 0.0;
    while (z(*earliest) + (z(*earliest + frame) - z(*earliest)) + 1.25 < nearZ)
        *earliest += 0.001;
    while (z(*latest) < farZ)
        *latest += 0.001;
}

// The song level's speed pad's gate spans z 29 to 30.
inline void PadHitWindow(double frame, double* earliest, double* latest) { GateHitWindow(frame, 29.0, 30.0, earliest, latest); }

// The speed pad's camera curves at X seconds since its hit: a ramp to PEAK
// over 0.3 s with flat ends, a hold until 1 s, a ramp back to rest by
// 1.3 s.  Its set lifts the camera 1 and pulls it back 3.
inline double FlatEndsRamp(double from, double to, double u)
{
    u = std::min(std::max(u, 0.0), 1.0);
    return from + (to - from) * u * u * (3.0 - 2.0 * u);
}
inline double SpeedEffectCurve(double peak, double x)
{
    if (x <= 0.3)
        return FlatEndsRamp(0.0, peak, x / 0.3);
    if (x <= 1.0)
        return peak;
    return FlatEndsRamp(peak, 0.0, (x - 1.0) / 0.3);
}
constexpr double kSpeedPadLift = 1.0, kSpeedPadBack = 3.0;
// Its camera shake: amplitude 10 for 2 s, each axis turned by at most
// 0.7 x 10 + 0.5 degrees, fading out linearly.
constexpr double kSpeedPadShakeDegrees = 7.5, kSpeedPadShakeSeconds = 2.0;

// The level's first camera key: a fixed pose 4 behind the track's start,
// facing +z, which the camera frames until its ease curve leaves 0 (the
// first second of the two-second blend onto the rider).
inline Camera FixedKeyCamera() { return CameraFraming(V3{10.0, 0.0, -4.0}, V3{0.0, 0.0, 1.0}); }
inline bool IsOnFixedKey(double level) { return level >= 0.0 && level / 2.0 < 0.5; }

// A world point's pixel (x right, y down) on a width x height frame; false
// behind the camera.
inline bool Project(const Camera& c, V3 p, int width, int height, double* px, double* py)
{
    const V3 v = p - c.position;
    const double z = Dot(v, c.forward);
    if (z <= 0.0)
        return false;
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), aspect = double(width) / height;
    *px = (1.0 + Dot(v, c.right) / z * f / aspect) * 0.5 * width;
    *py = (1.0 - Dot(v, c.up) / z * f) * 0.5 * height;
    return true;
}

// The track's lit grey as the flow plays the level, in 0..255: the title's
// scene stays loaded beside it, but its sun and lamp light only the title's
// own layer, so the level's white sun, 60 degrees from straight down, is
// the track's main light: its colour (0.55, 0.55, 0.6) times the level's
// flat ambient of 0.25 plus cos 30 degrees.
inline double TrackLit(int channel)
{
    return 255.0 * (channel == 2 ? 0.6 : 0.55) * (0.25 + std::cos(30.0 * M_PI / 180.0));
}
// The backdrop behind the track at a pixel column: the game view's palette
// target, the palette's two texels (red 0 and 255, blue 128) filtered
// into 16 bands across the screen, under the fog at the backdrop's depth,
// the fog end 300: f = clamp01((300 - start) / range) x
// (1 - exp(-(300 - start) / falloff)) x density, start 0, range 300,
// falloff 150, density 0.6, towards the haze (170, 190, 220).
inline double Backdrop(int channel, double column, int width)
{
    const int band = std::min(15, static_cast<int>(16.0 * (column + 0.5) / width));
    const double u = (band + 0.5) / 16.0, red = 255.0 * std::min(std::max((u - 0.25) / 0.5, 0.0), 1.0);
    const double start = 0.0, end = 300.0, falloff = 150.0, density = 0.6, d = 300.0 - start;
    const double f = std::min(std::max(d / (end - start), 0.0), 1.0) * (1.0 - std::exp(-d / falloff)) * density;
    const double palette[3] = {red, 0.0, 128.0}, haze[3] = {170.0, 190.0, 220.0};
    return palette[channel] * (1.0 - f) + haze[channel] * f;
}

// The share of the level's view its game-view overlay keeps at a pixel
// (x right, y down): the overlay, black, a 16 x 16 texture stretched over
// the view, bilinear and clamped, each texel's alpha 160 x (1 - s) of the
// soft spot s = 3t^2 - 2t^3, t = 1 - r (0 from r = 1 on), r the texel
// centre's distance from the middle in half-sizes of the texture.  The
// spot is symmetric, so rows may run either way.
inline double OverlayKeeps(double x, double y, int width, int height)
{
    constexpr int n = 16;
    const auto alpha = [](int i, int j) {
        const double u = (i + 0.5) / n * 2.0 - 1.0, v = (j + 0.5) / n * 2.0 - 1.0, r = std::sqrt(u * u + v * v);
        const double t = r >= 1.0 ? 0.0 : 1.0 - r;
        return std::lround(160.0 * (1.0 - t * t * (3.0 - 2.0 * t))) / 255.0;
    };
    const double tx = (x + 0.5) / width * n - 0.5, ty = (y + 0.5) / height * n - 0.5;
    const int i0 = static_cast<int>(std::floor(tx)), j0 = static_cast<int>(std::floor(ty));
    const double fx = tx - i0, fy = ty - j0;
    const auto at = [&](int i, int j) { return alpha(std::min(std::max(i, 0), n - 1), std::min(std::max(j, 0), n - 1)); };
    const double a = (at(i0, j0) * (1 - fx) + at(i0 + 1, j0) * fx) * (1 - fy) + (at(i0, j0 + 1) * (1 - fx) + at(i0 + 1, j0 + 1) * fx) * fy;
    return 1.0 - a;
}

// A blob of pixels: their count, centroid and bounds.
struct ShadeBlob
{
    long count = 0;
    double x = 0, y = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
};

// The pixels of an unlit colour of channel levels (r, g, b), each 0 to 1,
// under the level's overlay, within columns [x0, x1) and rows [y0, y1)
// (the whole view by default).
inline ShadeBlob FindUnlitShade(const zeruz_test::Png& png, double r, double g, double b, int x0 = 0, int x1 = -1, int y0 = 0, int y1 = -1)
{
    const double levels[3] = {r, g, b};
    x1 = x1 < 0 ? png.width : std::min(x1, png.width);
    y1 = y1 < 0 ? png.height : std::min(y1, png.height);
    ShadeBlob blob;
    blob.left = png.width, blob.top = png.height;
    for (int y = std::max(y0, 0); y < y1; ++y)
        for (int x = std::max(x0, 0); x < x1; ++x)
        {
            const uint8_t* p = png.At(x, y);
            const double keeps = 255.0 * OverlayKeeps(x, y, png.width, png.height);
            bool match = keeps > 40.0;
            for (int c = 0; c < 3 && match; ++c)
                match = levels[c] > 0.0 ? std::fabs(p[c] - levels[c] * keeps) <= 4.0 : p[c] <= 3;
            if (!match)
                continue;
            ++blob.count, blob.x += x, blob.y += y;
            blob.left = std::min(blob.left, x), blob.right = std::max(blob.right, x);
            blob.top = std::min(blob.top, y), blob.bottom = std::max(blob.bottom, y);
        }
    if (blob.count > 0)
        blob.x /= double(blob.count), blob.y /= double(blob.count);
    return blob;
}

// The centroid of the pixels a colour test picks, each tested with the
// share of its colour the overlay keeps there.
struct Centroid
{
    int count = 0;
    double x = 0, y = 0;
};

template <class Picks>
inline Centroid OverlaidCentroid(const zeruz_test::Png& png, Picks picks)
{
    Centroid c;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            if (picks(png.At(x, y), OverlayKeeps(x, y, png.width, png.height)))
                ++c.count, c.x += x, c.y += y;
    if (c.count > 0)
        c.x /= c.count, c.y /= c.count;
    return c;
}

// A pixel at (x, y) in one of the rider's four unlit colours (suit, skin,
// bike paint and tyre) under the overlay.
inline bool IsRider(const uint8_t* p, double keeps)
{
    static const double kColours[4][3] = {{0.9, 0.1, 0.15}, {1, 0.75, 0.55}, {1, 0.85, 0}, {0.08, 0.08, 0.08}};
    for (const auto& c : kColours)
        if (std::fabs(p[0] - 255 * c[0] * keeps) <= 2.5 && std::fabs(p[1] - 255 * c[1] * keeps) <= 2.5 &&
            std::fabs(p[2] - 255 * c[2] * keeps) <= 2.5)
            return true;
    return false;
}

// Where the rider shows: the rows and the mean column of its pixels, and
// how many there are.
struct RiderBox
{
    int count = 0, top = 1 << 30, bottom = -1;
    double column = 0;
};
// A row holding a lone pixel of the rider's colours (a dark speck of a
// prompt or a trail) does not bound it.
// MARGIN pixels along every edge are left out.
inline RiderBox FindRider(const zeruz_test::Png& png, int margin = 0)
{
    RiderBox box;
    double sum = 0;
    for (int y = margin; y < png.height - margin; ++y)
    {
        int inRow = 0;
        for (int x = margin; x < png.width - margin; ++x)
            if (IsRider(png.At(x, y), OverlayKeeps(x, y, png.width, png.height)))
            {
                ++box.count;
                ++inRow;
                sum += x;
            }
        if (inRow >= 2)
        {
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    box.column = box.count > 0 ? sum / box.count : -1;
    return box;
}

// The rider's expected rows: from the back wheel's nearest bottom edge, on
// the ground 1.5 behind its centre, to its head's nearest top edge, 2.6
// above the ground and 0.25 behind; its column is that of its centre, a
// radius above the ground, lateral units to the right.
struct RiderView
{
    double top, bottom, column;
};
inline RiderView ExpectedRiderFrom(const Camera& c, double level, double lateral, int width, int height)
{
    const double s = 20.0 * SlotDistance(level);
    const V3 f = TrackForward(s), r = TrackRight(f), ground = TrackCentre(s) + r * lateral;
    RiderView v{};
    double x = 0;
    Project(c, ground + kUp * 2.6 - f * 0.25, width, height, &x, &v.top);
    Project(c, ground - f * 1.5, width, height, &x, &v.bottom);
    Project(c, ground + kUp * 0.42, width, height, &v.column, &x);
    return v;
}

inline RiderView ExpectedRider(double level, double lateral, int width, int height)
{
    return ExpectedRiderFrom(CameraAt(level, lateral), level, lateral, width, height);
}
// A box of pixels (x right, y down).
struct ScreenBox
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};

// The song level's gate, a unit cube at (4.5, 0.5 + LIFT, 40) turning
// about its upright: the pixels its corners may take at any turn (half a
// diagonal either side across and along); false if one is behind the
// camera.
inline bool GateScreenBox(const Camera& c, double lift, int width, int height, ScreenBox* box)
{
    *box = ScreenBox{};
    const double h = std::sqrt(0.5);
    for (int corner = 0; corner < 8; ++corner)
    {
        const V3 p{4.5 + (corner & 1 ? h : -h), 0.5 + lift + (corner & 2 ? 0.5 : -0.5), 40.0 + (corner & 4 ? h : -h)};
        double px = 0, py = 0;
        if (!Project(c, p, width, height, &px, &py))
            return false;
        box->x0 = std::min(box->x0, px), box->x1 = std::max(box->x1, px), box->y0 = std::min(box->y0, py), box->y1 = std::max(box->y1, py);
    }
    return true;
}

// The least distance from the camera to a point of the lifted gate.
inline double GateNearest(const Camera& c, double lift)
{
    const V3 away = V3{4.5, 0.5 + lift, 40.0} - c.position;
    return std::sqrt(Dot(away, away)) - std::sqrt(0.75);
}

// A streamed level is drawn under the title's render settings (the
// section loader never makes it the active scene): linear fog of colour
// (0.2, 0.4, 0.6) ending at 25.  Past that end the gate takes the fog's
// colour whole, under the overlay.  The rows of BOX, with a pixel's rim,
// that hold two pixels or more of it.
constexpr double kTitleFogEnd = 25.0;
inline int TitleFogRows(const zeruz_test::Png& png, const ScreenBox& box)
{
    int rows = 0;
    for (int y = std::max(0, int(box.y0) - 1); y <= std::min(png.height - 1, int(box.y1) + 1); ++y)
    {
        int inRow = 0;
        for (int x = std::max(0, int(box.x0) - 1); x <= std::min(png.width - 1, int(box.x1) + 1); ++x)
        {
            const uint8_t* p = png.At(x, y);
            const double keeps = 255.0 * OverlayKeeps(x, y, png.width, png.height);
            inRow += std::fabs(p[0] - 0.2 * keeps) <= 2.5 && std::fabs(p[1] - 0.4 * keeps) <= 2.5 && std::fabs(p[2] - 0.6 * keeps) <= 2.5 ? 1 : 0;
        }
        rows += inRow >= 2 ? 1 : 0;
    }
    return rows;
}
// A box as the camera shows it: the area and centroid of the outline of
// its eight projected corners (their convex hull), in pixels.  SIZE is its
// extent along RIGHT, UP and FORWARD.
struct CubeView
{
    double area = 0, x = 0, y = 0, perimeter = 0;
};
inline CubeView ProjectBox(const Camera& camera, V3 centre, V3 size, V3 right, V3 up,
                    V3 forward, int width, int height)
{
    struct P
    {
        double x, y;
    };
    std::vector<P> points;
    for (int i = 0; i < 8; ++i)
    {
        const V3 corner = centre + right * (size.x * ((i & 1) ? 0.5 : -0.5)) + up * (size.y * ((i & 2) ? 0.5 : -0.5)) +
                                     forward * (size.z * ((i & 4) ? 0.5 : -0.5));
        P p{};
        if (Project(camera, corner, width, height, &p.x, &p.y))
            points.push_back(p);
    }
    std::sort(points.begin(), points.end(), [](P a, P b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto turn = [](P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i)
    {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    CubeView v;
    for (size_t i = 0; i < hull.size(); ++i)
    {
        const P a = hull[i], b = hull[(i + 1) % hull.size()];
        const double c = a.x * b.y - b.x * a.y;
        v.area += c, v.x += (a.x + b.x) * c, v.y += (a.y + b.y) * c;
        v.perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    if (v.area != 0.0)
        v.x /= 3.0 * v.area, v.y /= 3.0 * v.area;
    v.area = std::fabs(v.area) / 2.0;
    return v;
}
inline CubeView ProjectCube(const Camera& camera, V3 centre, double side, V3 right, V3 forward, int width,
                     int height)
{
    return ProjectBox(camera, centre, V3{side, side, side}, right, kUp, forward, width, height);
}

// The camera a level's logger logged as drawn in FRAME ("drawn camera
// frame N position=x,y,z rotation=x,y,z,w fov=F"): false without that
// line or with another field of view than the 60 degrees Project draws.
inline bool DrawnCamera(const std::string& log, int frame, Camera* camera)
{
    for (const std::string& line : zeruz_test::ScriptLines(log, "[DemoLevel] drawn camera frame " + std::to_string(frame) + " "))
    {
        double q[4] = {0, 0, 0, 1}, fov = 0.0;
        Camera c;
        if (std::sscanf(line.c_str(), "position=%lf,%lf,%lf rotation=%lf,%lf,%lf,%lf fov=%lf", &c.position.x, &c.position.y, &c.position.z, &q[0], &q[1],
                        &q[2], &q[3], &fov) != 8 ||
            std::fabs(fov - 60.0) > 1e-3)
            return false;
        // v + 2w (u x v) + 2 u x (u x v), u the rotation's vector part.
        const auto turn = [&q](V3 v) {
            const V3 u{q[0], q[1], q[2]}, t = Cross(u, v) * 2.0;
            return v + t * q[3] + Cross(u, t);
        };
        c.right = turn({1, 0, 0}), c.up = turn({0, 1, 0}), c.forward = turn({0, 0, 1});
        *camera = c;
        return true;
    }
    return false;
}

}  // namespace levelview
