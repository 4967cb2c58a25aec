// The real window under the X server (Xvfb in CI): it opens with the software renderer,
// draws a scene whose screenshot shows the sprite and the label where they belong, paints
// an off-screen view into a texture, shows the placeholder for missing art, saves PNG
// screenshots, and runs the client loop's close and resize handling.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/client_window_loop.hpp"
#include "engine/render/clips_descendants.hpp"
#include "engine/render/font_library.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/render/render_fixture.hpp"
#include "engine/render/render_window.hpp"
#include "engine/scene/draw_layer.hpp"
#include "engine/scene/sprite_node.hpp"

namespace velmora::engine {
namespace {

using test::TempArt;

// A node that shows a texture made elsewhere (an off-screen view's picture).
class PictureNode : public WorldNode {
public:
    // Shares ownership of the texture, so the picture outlives its maker for as long as this node
    // holds it.
    explicit PictureNode(std::shared_ptr<const Texture> picture) : WorldNode("Picture"), texture(std::move(picture)) {}
    // Drawn from the node's own origin at the texture's own size, so picture pixel (x, y) lands on
    // screen at the node's position plus (x, y), with no scaling to allow for in the checks.
    void draw(Painter& painter) override { painter.draw_texture(texture, Rect(Vec2(), texture->size())); }
    std::shared_ptr<const Texture> texture;
};

// GoogleTest builds a new fixture for each test, so window, tree, clock and art start anew, while
// Platform::shared() carries its state from one test to the next.
class WindowTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so the tests may take an
    // open 320 x 240 window for granted.
    void SetUp() override {
        if (!test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
        // The headless flag belongs to the whole process and another test in this file turns it
        // on, so it is set here before opening whatever ran earlier.
        Platform::shared().set_headless(false);
        RenderWindow::Options options;
        options.width = 320;
        options.height = 240;
        options.software = true;
        options.vsync = false;
        ASSERT_TRUE(window.open(options));
        art.add("Art/t/red", test::solid(20, 20, Color(1, 0, 0, 1)));
        art.add("Art/t/white", test::solid(20, 20, Color(1, 1, 1, 1)));
    }

    // Renders the tree, reads the pixels back, then presents. The capture has to sit between the
    // other two, because SDL leaves the back buffer's content undefined after a present. A failed
    // capture is recorded as a test failure and yields an empty Image, so the caller still goes
    // on.
    Image frame(const Color& clear = Color(0, 0, 0, 1)) {
        window.render(tree.root(), clear);
        auto image = window.capture();
        EXPECT_TRUE(image.has_value());
        window.present();
        return image ? *image : Image();
    }

    // Pixels of `image` inside `area` whose red, green and blue are all above 0.6.
    static int bright_pixels(const Image& image, const Rect& area) {
        // The right and bottom edges are excluded and fractional bounds are cut to whole pixels: a
        // box ending at x = 231.7 is scanned up to column 230. The area is not clipped to the
        // image, so callers pass one that lies inside it.
        int n = 0;
        for (int y = static_cast<int>(area.position.y); y < static_cast<int>(area.end().y); ++y)
            for (int x = static_cast<int>(area.position.x); x < static_cast<int>(area.end().x); ++x) {
                const Color c = image.pixel(x, y);
                // All three channels must be high, so pure red art never counts and white text or
                // white sprites can be counted beside it.
                if (c.r > 0.6 && c.g > 0.6 && c.b > 0.6) ++n;
            }
        return n;
    }

    TempArt art;
    ManualClock clock;
    // Has to come after the clock it is built on. Members are destroyed in reverse order, so the
    // tree and its nodes go before the clock they may refer to.
    NodeTree tree{clock};
    RenderWindow window;
};

TEST_F(WindowTest, OpensWithTheSoftwareRendererAndTellsThePlatform) {
    EXPECT_TRUE(window.is_open());
    EXPECT_TRUE(window.is_software());
    EXPECT_EQ(window.size(), Vec2(320, 240));
    EXPECT_EQ(Platform::shared().screen_size(), Vec2(320, 240));
}

TEST_F(WindowTest, SpriteAndLabelAppearWhereTheyArePlaced) {
    auto* sprite = tree.root()->add_child(std::make_unique<SpriteNode>("Sprite"));
    sprite->set_texture("Art/t/red");
    sprite->set_position({50, 60});  // centred: covers 40..60 x 50..70
    auto* hud = tree.root()->add_child(std::make_unique<DrawLayer>("HUD"));
    TextStyle style;
    style.size = 20;
    auto* label = hud->add_child(std::make_unique<test::TextNode>("Été", style));
    label->set_position({200, 150});

    const Image image = frame();
    // Pixels read as 0xRRGGBBAA, so this is opaque red and 0x000000FF is the opaque black of the
    // clear colour. The probes sit one pixel inside the sprite's 40..60 x 50..70 square and two
    // pixels outside its left and right edges.
    EXPECT_EQ(image.pixel_rgba8(50, 60), 0xFF0000FFu);
    EXPECT_EQ(image.pixel_rgba8(41, 51), 0xFF0000FFu);
    EXPECT_EQ(image.pixel_rgba8(38, 60), 0x000000FFu);
    EXPECT_EQ(image.pixel_rgba8(62, 60), 0x000000FFu);
    // The label's white glyphs lie in its measured box and nowhere else on screen.
    const Vec2 size = FontLibrary::shared().measure("", 20, "Été");
    const Rect box(200, 150, size.x, size.y);
    EXPECT_GT(bright_pixels(image, box), 20);
    // Equal counts mean that no bright pixel lies outside the box. The red sprite is on screen too
    // but adds nothing to either count.
    EXPECT_EQ(bright_pixels(image, Rect(0, 0, 320, 240)), bright_pixels(image, box));

    // An outlined label rings its glyphs with the outline colour, just outside them.
    TextStyle ringed = style;
    ringed.outline_size = 2;
    ringed.outline_color = Color(1, 0, 0, 1);
    auto* title = hud->add_child(std::make_unique<test::TextNode>("Or", ringed));
    title->set_position({200, 40});
    const Image with_title = frame();
    const Vec2 title_size = FontLibrary::shared().measure("", 20, "Or");
    int red = 0;
    // The scan covers the title's box grown by 4 pixels on each side (40 - 4 = 36, 200 - 4 = 196),
    // which leaves room for the 2 pixel outline. The red sprite ends at x = 60, so none of its
    // pixels are counted here.
    for (int y = 36; y < 44 + static_cast<int>(title_size.y); ++y)
        for (int x = 196; x < 204 + static_cast<int>(title_size.x); ++x)
            if (with_title.pixel_rgba8(x, y) == 0xFF0000FFu) ++red;
    EXPECT_GT(red, 20);
    // The glyphs must keep their bright fill: an outline painted over them would pass the red
    // count but fail here.
    EXPECT_GT(bright_pixels(with_title, Rect(200, 40, title_size.x, title_size.y)), 10);
    title->hide();

    // Half-transparent modulation over black halves the colour.
    sprite->set_modulate(Color(1, 1, 1, 0.5));
    const Image faded = frame();
    // Blending gives 1 x 0.5 + 0 x 0.5 = 0.5. Eight-bit channels can only hold 127/255 or 128/255,
    // hence the tolerance.
    EXPECT_NEAR(faded.pixel(50, 60).r, 0.5, 0.02);
}

// A panel that keeps what its children draw inside its 50 x 50 box.
class ClippingPanel : public WorldNode, public ClipsDescendants {
public:
    ClippingPanel() : WorldNode("Panel") {}
    // The rectangle is in the panel's own coordinates: with the panel at (10, 10) it cuts at
    // 10..60 on both axes of the screen.
    std::optional<Rect> descendant_clip_rect() const override { return Rect(0, 0, 50, 50); }
};

TEST_F(WindowTest, ClipsAndRotationsReachThePixels) {
    art.add("Art/t/bar", test::solid(40, 10, Color(1, 1, 1, 1)));
    auto* panel = tree.root()->add_child(std::make_unique<ClippingPanel>());
    panel->set_position({10, 10});
    auto* big = panel->add_child(std::make_unique<SpriteNode>("Big"));
    big->set_texture("Art/t/bar");
    // Without centring, the bar starts at the panel's corner and would reach 10..130 x 10..90 on
    // screen if nothing cut it.
    big->set_centred(false);
    big->set_scale({3, 8});  // 120 x 80, cut to the panel's 50 x 50
    auto* bar = tree.root()->add_child(std::make_unique<SpriteNode>("Bar"));
    bar->set_texture("Art/t/bar");
    bar->set_position({200, 120});
    bar->set_rotation(std::numbers::pi / 2);  // now 10 wide and 40 tall

    const Image image = frame();
    EXPECT_EQ(bright_pixels(image, Rect(10, 10, 50, 50)), 2500);
    // This area holds the whole uncut bar, so finding the same 50 x 50 = 2500 pixels again shows
    // that nothing leaks past the clip.
    EXPECT_EQ(bright_pixels(image, Rect(0, 0, 130, 100)), 2500);
    // Turned about its centre (200, 120), the bar covers 195..205 x 100..140. The area checked
    // stays inside that and holds 8 x 36 = 288 pixels, so 250 allows for a few lost at the edges.
    EXPECT_GT(bright_pixels(image, Rect(196, 102, 8, 36)), 250);
    // Unturned, the bar would span 180..220 x 115..125 and reach into both of these squares.
    EXPECT_EQ(bright_pixels(image, Rect(170, 110, 20, 20)), 0);  // where it lay before turning
    EXPECT_EQ(bright_pixels(image, Rect(210, 110, 20, 20)), 0);
}

TEST_F(WindowTest, OffscreenViewRendersIntoItsTexture) {
    auto* view = tree.root()->add_child(std::make_unique<OffscreenView>("Preview"));
    view->set_size(64, 88);
    auto* figure = view->add_child(std::make_unique<SpriteNode>("Body"));
    figure->set_texture("Art/t/white");
    figure->set_position({32, 44});
    // The texture is taken before the first frame, so it must already exist by then and be the
    // same one the view later draws into.
    auto* shown = tree.root()->add_child(std::make_unique<PictureNode>(view->texture()));
    shown->set_position({100, 100});

    const Image screen = frame();
    // Reading after the present is fine here, since a texture keeps its content, unlike the
    // window's back buffer.
    auto picture = window.read_texture(view->texture());
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width(), 64);
    EXPECT_EQ(picture->pixel_rgba8(32, 44), 0xFFFFFFFFu);
    EXPECT_EQ(picture->pixel(2, 2).a, 0.0);  // transparent background
    // On screen only where the picture is shown: at (100, 100) + (32, 44).
    EXPECT_EQ(screen.pixel_rgba8(132, 144), 0xFFFFFFFFu);
    EXPECT_EQ(screen.pixel_rgba8(32, 44), 0x000000FFu);
    // The 20 x 20 figure appears exactly once. Had the main view also drawn the off-screen view's
    // children directly, there would be 800 bright pixels.
    EXPECT_EQ(bright_pixels(screen, Rect(0, 0, 320, 240)), 400);
}

TEST_F(WindowTest, MissingTextureShowsTheCheckerAndAScreenshotIsSaved) {
    // Starts before the texture is set, so the message is caught whether it comes from setting the
    // path or from drawing.
    LogCapture log;
    auto* sprite = tree.root()->add_child(std::make_unique<SpriteNode>("Lost"));
    sprite->set_texture("Art/t/perdue");
    sprite->set_position({100, 100});
    const Image image = frame();
    EXPECT_TRUE(log.contains("Art/t/perdue"));
    // The 16 px checker drawn at 32 x 32 around the sprite's place: squares of 8 px.
    EXPECT_EQ(image.pixel_rgba8(85, 85), 0xFF00FFFFu);
    EXPECT_EQ(image.pixel_rgba8(93, 85), 0x000000FFu);
    EXPECT_EQ(image.pixel_rgba8(115, 115), 0xFF00FFFFu);
    EXPECT_EQ(image.pixel_rgba8(80, 80), 0x000000FFu);

    // frame() has already presented its picture, so the scene is rendered again and saved before
    // the next present.
    window.render(tree.root());
    const auto file = art.dir() / "shots" / "capture.png";
    std::string error;
    ASSERT_TRUE(window.save_screenshot(file, &error)) << error;
    window.present();
    auto saved = Image::load(file);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width(), 320);
    EXPECT_EQ(saved->pixel_rgba8(85, 85), 0xFF00FFFFu);
    // A leftover temporary file would mean that the save did not finish cleanly.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(WindowTest, ClosingTheWindowAsksTheGameFirst) {
    ClientWindowLoop loop(tree, clock, window);
    std::vector<std::string> order;
    // Records whether the quit was already requested when the signal fired: "sauvegarde" means the
    // game was told while it could still save, "quitte" that it was told too late.
    loop.close_requested.connect([&] { order.push_back(tree.quit_requested() ? "quitte" : "sauvegarde"); });
    int seen = 0;
    loop.set_event_handler([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN) ++seen;
    });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    // SDL copies the event into its queue, so the local variable may be changed or pushed again
    // afterwards.
    SDL_PushEvent(&key);
    EXPECT_EQ(loop.run_frames(2), 2);
    // Two frames ran but one key was pushed: an event reaches the handler once and is not replayed
    // in the next frame.
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(tree.quit_requested());

    // The game that takes over quitting is told and decides.
    loop.set_quit_on_close(false);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = window.window_id();
    SDL_PushEvent(&close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);  // SDL reports the last window's close twice: one request only
    loop.run_frames(1);
    EXPECT_EQ(order, std::vector<std::string>{"sauvegarde"});
    EXPECT_FALSE(tree.quit_requested());

    loop.set_quit_on_close(true);
    SDL_PushEvent(&quit);
    // Five frames are allowed but the loop stops after the one in which the quit was requested,
    // and returns the number it really ran.
    EXPECT_EQ(loop.run_frames(5), 1);
    // One entry from the earlier close and one from this one: the signal fires whether or not the
    // loop quits by itself.
    EXPECT_EQ(order.size(), 2u);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(order.back(), "sauvegarde");  // told before the quit request
}

TEST_F(WindowTest, LoopSavesTheRequestedFrame) {
    auto* sprite = tree.root()->add_child(std::make_unique<SpriteNode>("Sprite"));
    sprite->set_texture("Art/t/red");
    sprite->set_position({30, 30});
    ClientWindowLoop loop(tree, clock, window);
    std::vector<bool> results;
    loop.screenshot_taken.connect([&](const std::filesystem::path&, bool ok) { results.push_back(ok); });
    const auto file = art.dir() / "sandbox" / "zone.png";
    loop.request_screenshot(file);
    loop.run_frames(2);
    EXPECT_EQ(results, std::vector<bool>{true});  // once, at the next frame only
    auto saved = Image::load(file);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pixel_rgba8(30, 30), 0xFF0000FFu);

    LogCapture log;
    // Directories cannot be created under /proc, even by root, so this save has to fail.
    loop.request_screenshot("/proc/velmora-interdit/zone.png");
    loop.run_frames(1);
    // Failure comes through the same signal as success, with false, so a listener gets an answer
    // either way.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.contains("Capture d'écran impossible"));
}

TEST_F(WindowTest, ResizeReachesThePlatformAndTheGame) {
    ClientWindowLoop loop(tree, clock, window);
    Vec2 told;
    loop.resized.connect([&](Vec2 size) { told = size; });
    SDL_SetWindowSize(window.sdl_window(), 400, 300);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.windowID = window.window_id();
    resized.window.data1 = 400;
    resized.window.data2 = 300;
    // Pushed by hand so that the event is surely queued for the single frame below. If the window
    // system sends its own as well, it carries the same size and `told` ends up equal.
    SDL_PushEvent(&resized);
    loop.run_frames(1);
    EXPECT_EQ(window.size(), Vec2(400, 300));
    EXPECT_EQ(told, Vec2(400, 300));
    EXPECT_EQ(Platform::shared().screen_size(), Vec2(400, 300));
    const Image image = frame();
    EXPECT_EQ(image.width(), 400);
}

// Makes every frame last `msec` of the clock, as the frame's work would.
class FrameCost : public Node {
public:
    FrameCost(ManualClock& clock, int64_t frame_msec) : Node("FrameCost"), msec(frame_msec), _clock(clock) {
        set_update_enabled(true);
    }
    // Public so that a test can change the cost between two runs of the same loop.
    int64_t msec;

protected:
    // The manual clock moves only when told to. Advancing it during the update puts the time
    // inside the frame, where the loop's measure must include it.
    void update(double) override { _clock.advance_msec(msec); }

private:
    ManualClock& _clock;
};

TEST_F(WindowTest, FrameReportTellsTheRateAndTheWholeFramesOnceAnInterval) {
    ClientWindowLoop loop(tree, clock, window);
    auto* cost = tree.root()->add_child(std::make_unique<FrameCost>(clock, 10));
    LogCapture quiet;
    // 150 frames of 10 ms make 1500 ms, more than the interval used below, so silence here comes
    // from the report being off.
    loop.run_frames(150);
    EXPECT_EQ(loop.frame_reports(), 0) << "no report unless asked";
    EXPECT_FALSE(quiet.contains("Images : "));

    loop.set_frame_report(1000);
    LogCapture log;
    // 99 x 10 = 990 ms, just short of the interval. The next frame brings it to 1000 ms, giving
    // 100 frames in 1.0 s.
    loop.run_frames(99);
    EXPECT_EQ(loop.frame_reports(), 0) << "the first second is not over";
    loop.run_frames(1);
    EXPECT_EQ(loop.frame_reports(), 1);
    EXPECT_TRUE(log.contains("Images : 100.0 i/s (100 en 1.0 s), image entière moyenne 10.00 ms")) << log.text();
    // A second of slower frames, one of them much slower: its own figures, not the first's.
    cost->msec = 25;
    // 35 x 25 = 875 ms, and the 125 ms frame completes the second: 36 frames in all. Counts
    // carried over from the first report would give 136.
    loop.run_frames(35);
    cost->msec = 125;
    loop.run_frames(1);
    EXPECT_EQ(loop.frame_reports(), 2);
    EXPECT_TRUE(log.contains("Images : 36.0 i/s (36 en 1.0 s)")) << log.text();
    EXPECT_TRUE(log.contains("la plus longue 125.00 ms")) << log.text();
}

TEST(RenderWindowRasterizer, GlDriversThatDrawOnTheProcessorAreToldApart) {
    // The last hardware entry also contains "LLVM", so that word alone must not decide. An empty
    // name counts as hardware.
    const struct {
        const char* gl_renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderWindow::is_software_rasterizer(c.gl_renderer), c.software) << c.gl_renderer;
}

TEST(RenderWindowRasterizer, UnderXvfbTheWindowDrawsWithSdlsOwnSoftwareRenderer) {
    if (!test::has_display()) GTEST_SKIP() << "pas d'écran (DISPLAY) : scripts/test démarre Xvfb";
    Platform::shared().set_headless(false);
    // Xvfb has no graphics driver: whatever GL it offers rasterizes on the processor.
    RenderWindow window;
    // Unlike the fixture, this leaves the software option unset, so the renderer checked below is
    // the window's own choice.
    RenderWindow::Options options;
    options.width = 160;
    options.height = 120;
    options.hidden = true;
    ASSERT_TRUE(window.open(options));
    EXPECT_TRUE(window.is_software()) << window.renderer_name();
    EXPECT_EQ(window.renderer_name(), "software");
    // Nothing paces its frames but the client's cap, set to the display's rate.
    EXPECT_FALSE(window.vsync());
    EXPECT_GE(window.refresh_rate(), 24);
    EXPECT_LE(window.refresh_rate(), 500);
    window.close();
    EXPECT_EQ(window.refresh_rate(), 0);
}

TEST(RenderWindowHeadless, StaysClosedAndInertWithoutADisplay) {
    Platform::shared().set_headless(true);
    LogCapture log;
    RenderWindow window;
    EXPECT_FALSE(window.open(RenderWindow::Options{}));
    EXPECT_TRUE(log.contains("Affichage indisponible"));
    ManualClock clock;
    NodeTree tree(clock);
    // With no window open, these two calls must simply return; the test passes over them without
    // any check.
    window.render(tree.root());
    window.present();
    EXPECT_FALSE(window.capture().has_value());
    EXPECT_FALSE(window.save_screenshot("/tmp/velmora-never.png"));
    // Puts the process-wide flag back to what the environment says. Only EXPECT checks come before
    // it, so a failed one does not stop this line from running.
    Platform::shared().set_headless(Platform::environment_is_headless());
}

}  // namespace
}  // namespace velmora::engine
