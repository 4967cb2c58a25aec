/*
 * Carries out Painter calls on an SDL renderer: positions go through the current transform,
 * colours through the modulation, and shapes become direct copies when upright or triangles when
 * turned. Textures are uploaded at first use and text is rendered once per style and string; both
 * caches live until end_frame finds their entries stale, so it should run once per frame. Clips
 * form a stack of pixel rectangles whose top is handed to SDL. begin_offscreen puts that stack
 * aside with the current target and end_offscreen brings both back, so the two must be paired.
 */
#include "engine/render/sdl_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/render/font_library.hpp"

namespace velmora::engine {

namespace {

// Out-of-range values are clamped before rounding: 0.5 gives 128 and 1.7 gives 255.
Uint8 to_u8(double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

SDL_Color to_sdl(const Color& c) { return SDL_Color{to_u8(c.r), to_u8(c.g), to_u8(c.b), to_u8(c.a)}; }

SDL_FPoint to_point(Vec2 p) { return SDL_FPoint{static_cast<float>(p.x), static_cast<float>(p.y)}; }

}  // namespace

// A null renderer is accepted: the drawing and reading methods test for it and do nothing.
// Blending is switched on here because fill_rect relies on it without setting it.
SdlPainter::SdlPainter(SDL_Renderer* renderer) : _renderer(renderer) {
    if (_renderer) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// The renderer must outlive the painter, as these textures belong to it. Null entries are
// remembered failures and have nothing to destroy.
SdlPainter::~SdlPainter() {
    for (auto& [id, upload] : _uploads)
        if (upload.sdl) SDL_DestroyTexture(upload.sdl);
    for (auto& [key, text] : _texts)
        if (text.sdl) SDL_DestroyTexture(text.sdl);
}

// True for scaling and mirroring, and for a half turn, whose rounding error the tolerance absorbs.
// A quarter turn has its values off the diagonal and takes the triangle path.
bool SdlPainter::axis_aligned() const { return std::abs(_transform.x.y) < 1e-9 && std::abs(_transform.y.x) < 1e-9; }

// _discarding counts the open begin_offscreen calls that had no usable target. An empty clip also
// suppresses drawing, because apply_clip does not hand one to SDL.
bool SdlPainter::drawing_suppressed() const {
    if (_discarding > 0) return true;
    return !_clips.empty() && (_clips.back().w <= 0 || _clips.back().h <= 0);
}

// Returns the SDL copy of a texture, made at the first request and kept under the texture's id.
// The pointer stays owned by _uploads; callers must not destroy it.
SDL_Texture* SdlPainter::sdl_texture(const std::shared_ptr<const Texture>& texture) {
    if (!texture || !_renderer || texture->width() <= 0 || texture->height() <= 0) return nullptr;
    // May return null for a texture whose preparation failed earlier.
    if (auto it = _uploads.find(texture->id()); it != _uploads.end()) return it->second.sdl;
    SDL_Texture* sdl = nullptr;
    if (texture->is_render_target()) {
        sdl = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, texture->width(),
                                texture->height());
        if (sdl) {
            // A view not drawn yet shows nothing rather than whatever memory held.
            SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
            SDL_SetRenderTarget(_renderer, sdl);
            SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 0);
            SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
            SDL_RenderClear(_renderer);
            SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
            SDL_SetRenderTarget(_renderer, previous);
            // Changing targets can leave another clip in force, so the top of the stack is set
            // again for the restored one.
            apply_clip();
        }
    } else if (const Image* image = texture->image(); image && !image->empty()) {
        // Uploaded in the layout the renderers draw in (the window's and the off-screen
        // views'), converted once here: the software renderer blends a texture of another
        // layout through its slow general blitter at every draw.
        sdl = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image->width(),
                                image->height());
        if (sdl) {
            // The converted copy is tightly packed, hence a pitch of four bytes per pixel whatever
            // the image's own pitch is. It can go after the upload because SDL_UpdateTexture
            // copies the pixels.
            std::vector<uint32_t> pixels(static_cast<size_t>(image->width()) * static_cast<size_t>(image->height()));
            const int pitch = image->width() * 4;
            if (SDL_ConvertPixels(image->width(), image->height(), SDL_PIXELFORMAT_RGBA32, image->data(),
                                  image->pitch(), SDL_PIXELFORMAT_ARGB8888, pixels.data(), pitch) != 0 ||
                SDL_UpdateTexture(sdl, nullptr, pixels.data(), pitch) != 0) {
                // A texture that could not be filled is dropped, so it ends as a reported failure
                // rather than being drawn with undefined content.
                SDL_DestroyTexture(sdl);
                sdl = nullptr;
            }
        }
    }
    if (!sdl) {
        log_error(format_text("Texture impossible à préparer pour l'affichage : %s (%s)", texture->name().c_str(),
                              SDL_GetError()));
    } else {
        SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    }
    // A failure is remembered too, so it is reported once and not retried every frame.
    _uploads[texture->id()] = Upload{texture, sdl};
    return sdl;
}

// Common path for textures and text. `size` is the full texture in pixels, and an empty `source`
// means all of it. The caller has already multiplied the modulation into `color`; it is not
// applied again here.
void SdlPainter::blit(SDL_Texture* sdl, Vec2 size, const Rect& source, const Rect& dest, const Color& color,
                      bool flip_h, bool flip_v) {
    Rect src = source.size.x > 0 && source.size.y > 0 ? source : Rect(Vec2(), size);
    const SDL_Color c = to_sdl(color);
    if (c.a == 0) return;
    if (axis_aligned()) {
        // A mirroring transform swaps the order of the corners. SDL wants a positive size, so the
        // rectangle is rebuilt from minimum and absolute difference, and the mirroring is moved
        // into the flip flags. With an x scale of -1, a width from 0 to 10 becomes one from -10 to
        // 0, drawn flipped, unless flip_h is set too and the two cancel out.
        const Vec2 a = _transform.apply(dest.position), b = _transform.apply(dest.end());
        const bool fx = flip_h != (b.x < a.x), fy = flip_v != (b.y < a.y);
        SDL_FRect d{static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
                    static_cast<float>(std::abs(b.x - a.x)), static_cast<float>(std::abs(b.y - a.y))};
        SDL_Rect s{static_cast<int>(std::lround(src.position.x)), static_cast<int>(std::lround(src.position.y)),
                   static_cast<int>(std::lround(src.size.x)), static_cast<int>(std::lround(src.size.y))};
        // Colour and alpha modulation stay on the texture between calls, so both are set for every
        // copy.
        SDL_SetTextureColorMod(sdl, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(sdl, c.a);
        const int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(_renderer, sdl, &s, &d, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Rotated or sheared: two textured triangles.
    double u0 = src.position.x / size.x, u1 = src.end().x / size.x;
    double v0 = src.position.y / size.y, v1 = src.end().y / size.y;
    if (flip_h) std::swap(u0, u1);
    if (flip_v) std::swap(v0, v1);
    const Vec2 corners[4] = {dest.position, Vec2(dest.end().x, dest.position.y), dest.end(),
                             Vec2(dest.position.x, dest.end().y)};
    const SDL_FPoint uvs[4] = {to_point({u0, v0}), to_point({u1, v0}), to_point({u1, v1}), to_point({u0, v1})};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{to_point(_transform.apply(corners[i])), c, uvs[i]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // The tint travels in the vertices, so the texture's own modulation is put back to neutral.
    SDL_SetTextureColorMod(sdl, 255, 255, 255);
    SDL_SetTextureAlphaMod(sdl, 255);
    SDL_RenderGeometry(_renderer, sdl, v, 4, indices, 6);
}

void SdlPainter::fill_rect(const Rect& rect, const Color& color) {
    if (!_renderer || drawing_suppressed() || rect.size.x <= 0 || rect.size.y <= 0) return;
    const SDL_Color c = to_sdl(color * _modulate);
    if (c.a == 0) return;
    if (axis_aligned()) {
        // As in blit, a mirroring transform can swap the corners, so the rectangle is rebuilt with
        // a positive size.
        const Vec2 a = _transform.apply(rect.position), b = _transform.apply(rect.end());
        SDL_FRect d{static_cast<float>(std::min(a.x, b.x)), static_cast<float>(std::min(a.y, b.y)),
                    static_cast<float>(std::abs(b.x - a.x)), static_cast<float>(std::abs(b.y - a.y))};
        SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(_renderer, &d);
        return;
    }
    const Vec2 corners[4] = {rect.position, Vec2(rect.end().x, rect.position.y), rect.end(),
                             Vec2(rect.position.x, rect.end().y)};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{to_point(_transform.apply(corners[i])), c, SDL_FPoint{0, 0}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // No texture is given, so the coordinates of (0, 0) are unused and the vertex colour fills the
    // shape.
    SDL_RenderGeometry(_renderer, nullptr, v, 4, indices, 6);
}

void SdlPainter::draw_texture(const std::shared_ptr<const Texture>& texture, const Rect& dest, const Rect& source,
                              const Color& tint, bool flip_h, bool flip_v) {
    if (!_renderer || drawing_suppressed() || dest.size.x <= 0 || dest.size.y <= 0) return;
    // Looked up only after the early return, so a texture that is drawn only while drawing is
    // suppressed is not uploaded.
    SDL_Texture* sdl = sdl_texture(texture);
    if (!sdl) return;
    blit(sdl, texture->size(), source, dest, tint * _modulate, flip_h, flip_v);
}

void SdlPainter::draw_triangles(std::span<const Vertex> vertices, const std::shared_ptr<const Texture>& texture) {
    if (!_renderer || drawing_suppressed() || vertices.size() < 3) return;
    SDL_Texture* sdl = texture ? sdl_texture(texture) : nullptr;
    // A texture that failed to upload draws nothing; going on would paint plain coloured triangles
    // in its place.
    if (texture && !sdl) return;
    std::vector<SDL_Vertex> out;
    // Left-over vertices that make no full triangle are ignored: 7 vertices draw as 6.
    const size_t count = vertices.size() - vertices.size() % 3;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        out.push_back(SDL_Vertex{to_point(_transform.apply(v.position)), to_sdl(v.color * _modulate), to_point(v.uv)});
    }
    if (sdl) {
        SDL_SetTextureColorMod(sdl, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdl, 255);
    }
    SDL_RenderGeometry(_renderer, sdl, out.data(), static_cast<int>(out.size()), nullptr, 0);
}

// Finds or renders the picture of a string. The colour is not part of the key: text is rendered
// white and tinted in blit, so one picture serves every colour. The pointer returned is into
// _texts and must not be kept past end_frame, which may erase the entry.
const SdlPainter::TextPicture* SdlPainter::text_picture(std::string_view text, const TextStyle& style, bool outline) {
    const int outline_size = outline ? std::clamp(style.outline_size, 0, 64) : 0;
    std::string key = style.font;
    // The separator keeps neighbouring fields apart: without it, font "a1" at size 2 and font "a"
    // at size 12 would share a key. The text comes last and needs no end mark.
    key += '\x1f';
    key += std::to_string(style.size);
    key += '\x1f';
    key += std::to_string(outline_size);
    key += '\x1f';
    key.append(text);
    if (auto it = _texts.find(key); it != _texts.end()) {
        // Every use renews the age that end_frame checks, so text drawn each frame is not dropped
        // for being old.
        it->second.last_frame = _frame;
        return it->second.sdl ? &it->second : nullptr;
    }
    TextPicture picture;
    picture.last_frame = _frame;
    if (TTF_Font* font = FontLibrary::shared().font(style.font, style.size, outline_size)) {
        // SDL_ttf needs a terminated string, which a string_view does not promise.
        const std::string copy(text);
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, copy.c_str(), SDL_Color{255, 255, 255, 255})) {
            picture.sdl = SDL_CreateTextureFromSurface(_renderer, surface);
            picture.width = surface->w;
            picture.height = surface->h;
            SDL_FreeSurface(surface);
            if (picture.sdl) SDL_SetTextureBlendMode(picture.sdl, SDL_BLENDMODE_BLEND);
        }
    }
    // Stored even when rendering failed. The null texture then answers later calls without another
    // attempt, until end_frame drops the entry.
    auto [it, inserted] = _texts.emplace(std::move(key), picture);
    (void)inserted;
    return it->second.sdl ? &it->second : nullptr;
}

// Stands in for text that could not be rendered: one box per character, in the text's colour. At
// size 20 a character takes 12 x 24 and its box, inset by one on each side, is 10 x 22.
void SdlPainter::draw_missing_glyphs(std::string_view text, Vec2 top_left, const TextStyle& style) {
    const double size = std::clamp(style.size, 1, 512);
    const double w = std::ceil(size * 0.6), h = std::ceil(size * 1.2);
    double x = top_left.x;
    // Steps by whole UTF-8 characters, so an accented letter gets one box rather than one per
    // byte. A space moves on without a box.
    for (size_t i = 0; i < text.size(); i += utf8_sequence_length(static_cast<unsigned char>(text[i]))) {
        if (text[i] != ' ') draw_rect_outline(Rect(x + 1, top_left.y + 1, w - 2, h - 2), style.color, 1.0);
        x += w;
    }
}

// Draws the outline picture first and the text over it. Both come from the cache, and `main` is
// held across the second look-up, so adding to _texts must not move existing entries.
void SdlPainter::draw_text(std::string_view text, Vec2 top_left, const TextStyle& style) {
    if (!_renderer || drawing_suppressed() || text.empty()) return;
    if (text.size() > MAX_TEXT_BYTES) {
        // Cut at a character boundary, never inside one.
        size_t cut = 0;
        while (cut < text.size()) {
            const size_t step = utf8_sequence_length(static_cast<unsigned char>(text[cut]));
            // A three-byte character that starts two bytes before the limit would end beyond it,
            // so it is left out whole.
            if (cut + step > MAX_TEXT_BYTES) break;
            cut += step;
        }
        text = text.substr(0, cut);
    }
    const TextPicture* main = text_picture(text, style, false);
    if (!main) {
        draw_missing_glyphs(text, top_left, style);
        return;
    }
    if (style.outline_size > 0 && style.outline_color.a > 0) {
        if (const TextPicture* ring = text_picture(text, style, true)) {
            // The outlined picture is larger by the outline on every side.
            const double o = std::clamp(style.outline_size, 0, 64);
            blit(ring->sdl, Vec2(ring->width, ring->height), Rect(),
                 Rect(top_left - Vec2(o, o), Vec2(ring->width, ring->height)), style.outline_color * _modulate, false,
                 false);
        }
    }
    blit(main->sdl, Vec2(main->width, main->height), Rect(), Rect(top_left, Vec2(main->width, main->height)),
         style.color * _modulate, false, false);
}

// Hands the top of the stack to SDL; a null rectangle turns clipping off. It must follow each
// change of _clips or of the render target.
void SdlPainter::apply_clip() {
    if (!_renderer) return;
    if (_clips.empty()) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    const ClipRect& c = _clips.back();
    if (c.w <= 0 || c.h <= 0) return;  // drawing is suppressed instead
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(_renderer, &r);
}

// Turns the rectangle into pixels with the transform in force now; later transform changes do not
// move it. A rotated rectangle clips to its upright bounding box.
void SdlPainter::push_clip(const Rect& rect) {
    Rect box(_transform.apply(rect.position), Vec2());
    box = box.expanded_to(_transform.apply(rect.position + Vec2(rect.size.x, 0)));
    box = box.expanded_to(_transform.apply(rect.position + Vec2(0, rect.size.y)));
    box = box.expanded_to(_transform.apply(rect.end()));
    // Rounded outwards so that partly covered pixels stay visible: 10.3 to 20.2 becomes 10 to 21.
    int x0 = static_cast<int>(std::floor(box.position.x)), y0 = static_cast<int>(std::floor(box.position.y));
    int x1 = static_cast<int>(std::ceil(box.end().x)), y1 = static_cast<int>(std::ceil(box.end().y));
    if (!_clips.empty()) {
        // Each entry is already cut to the one below it, so the top alone describes the whole
        // stack.
        const ClipRect& top = _clips.back();
        x0 = std::max(x0, top.x);
        y0 = std::max(y0, top.y);
        x1 = std::min(x1, top.x + top.w);
        y1 = std::min(y1, top.y + top.h);
    }
    // Rectangles that do not meet give a negative difference, stored as 0. Against a parent from 0
    // to 50, a child from 60 to 80 gets width 0, and so does anything nested in it.
    _clips.push_back(ClipRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    apply_clip();
}

void SdlPainter::pop_clip() {
    // A pop without a matching push is ignored.
    if (_clips.empty()) return;
    _clips.pop_back();
    apply_clip();
}

bool SdlPainter::begin_offscreen(const std::shared_ptr<const Texture>& target, const Color& clear_color) {
    ++_offscreen_depth;
    // The texture is prepared before _clips is moved away, because creating a target sets the clip
    // again from that stack.
    SDL_Texture* sdl = (target && target->is_render_target()) ? sdl_texture(target) : nullptr;
    TargetState state{_renderer ? SDL_GetRenderTarget(_renderer) : nullptr, std::move(_clips), sdl == nullptr};
    _clips.clear();
    // Pushed even when there is no usable target, so the caller calls end_offscreen whatever this
    // returns. Drawing in between is then discarded instead of landing on the previous target.
    _targets.push_back(std::move(state));
    if (!sdl) {
        ++_discarding;
        return false;
    }
    SDL_SetRenderTarget(_renderer, sdl);
    // The stack is empty by now, so this lifts any clip: the outer one is in the pixels of another
    // target.
    apply_clip();
    clear(clear_color);
    return true;
}

// Undoes the latest begin_offscreen, and does nothing when none is open.
void SdlPainter::end_offscreen() {
    if (_targets.empty()) return;
    if (_offscreen_depth > 0) --_offscreen_depth;
    TargetState state = std::move(_targets.back());
    _targets.pop_back();
    // A discarded target was not set on the renderer, so only the counter goes back.
    if (state.discard) {
        --_discarding;
    } else {
        SDL_SetRenderTarget(_renderer, state.previous);
    }
    // The clips return before apply_clip, which sets them on the restored target.
    _clips = std::move(state.clips);
    apply_clip();
}

// Replaces the pixels of the current target, alpha included, ignoring the modulation. Blending is
// switched back on at the end because fill_rect depends on it.
void SdlPainter::clear(const Color& color) {
    if (!_renderer) return;
    const SDL_Color c = to_sdl(color);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_renderer);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// An estimate from picture sizes at four bytes per pixel: a 256 x 256 texture counts 262144.
// Failed entries add nothing.
size_t SdlPainter::upload_bytes() const {
    size_t bytes = 0;
    for (const auto& [id, upload] : _uploads) {
        int w = 0, h = 0;
        if (upload.sdl && SDL_QueryTexture(upload.sdl, nullptr, nullptr, &w, &h) == 0)
            bytes += static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    }
    for (const auto& [key, text] : _texts)
        if (text.sdl) bytes += static_cast<size_t>(text.width) * static_cast<size_t>(text.height) * 4;
    return bytes;
}

void SdlPainter::forget_uploads_of(std::string_view packaged_path) {
    const auto normal = normalize_packaged_path(packaged_path);
    if (!normal) return;
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        // Entries do not keep their texture alive. One whose texture is gone cannot be matched by
        // path and is left to end_frame.
        const auto texture = it->second.texture.lock();
        if (texture && texture->resource_path == *normal) {
            if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
            // The next draw of such a texture finds no entry and uploads it again.
            it = _uploads.erase(it);
        } else {
            ++it;
        }
    }
}

// Call between frames. It advances the counter that text ages are measured by and frees SDL
// textures, so pointers obtained earlier from either cache may no longer be valid.
void SdlPainter::end_frame() {
    ++_frame;
    for (auto it = _uploads.begin(); it != _uploads.end();) {
        if (it->second.texture.expired()) {
            if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
            it = _uploads.erase(it);
        } else {
            ++it;
        }
    }
    // Decided once before the loop: above the limit the whole text cache goes, even entries used
    // in this frame, and later draws render what they need again.
    const bool over = _texts.size() > TEXT_CACHE_LIMIT;
    for (auto it = _texts.begin(); it != _texts.end();) {
        // With a keep of 60 frames, text last used in frame 100 goes when the counter reaches 161.
        if (over || it->second.last_frame + TEXT_KEEP_FRAMES < _frame) {
            if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
            it = _texts.erase(it);
        } else {
            ++it;
        }
    }
}

// Reads whatever is the current target, the window's output or an off-screen texture, as a new
// image. read_texture and read_texture_samples rely on this by switching targets first.
std::optional<Image> SdlPainter::read_pixels() {
    if (!_renderer) return std::nullopt;
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(_renderer)) {
        if (SDL_QueryTexture(target, nullptr, nullptr, &w, &h) != 0) return std::nullopt;
    } else if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0) {
        return std::nullopt;
    }
    if (w <= 0 || h <= 0) return std::nullopt;
    Image image(w, h);
    // The clip must not limit what is read.
    SDL_RenderSetClipRect(_renderer, nullptr);
    const int rc = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(), image.pitch());
    // Runs before the result is tested, so the clip comes back after a failed read too.
    apply_clip();
    if (rc != 0) {
        log_error(format_text("Lecture de l'image affichée impossible : %s", SDL_GetError()));
        return std::nullopt;
    }
    return image;
}

// Shrinks a texture to grid x grid single pixels by copying them into a small scratch target and
// reading that back. This also works for uploaded images, which cannot be render targets
// themselves.
std::optional<Image> SdlPainter::read_texture_samples(const std::shared_ptr<const Texture>& texture, int grid) {
    if (!_renderer || !texture || grid <= 0 || texture->width() <= 0 || texture->height() <= 0) return std::nullopt;
    if (!SDL_RenderTargetSupported(_renderer)) return std::nullopt;
    // Fetched before the target is switched, since a first upload can change the target and clip
    // itself.
    SDL_Texture* sdl = sdl_texture(texture);
    if (!sdl) return std::nullopt;
    SDL_Texture* scratch = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, grid, grid);
    if (!scratch) return std::nullopt;
    SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
    std::optional<Image> samples;
    if (SDL_SetRenderTarget(_renderer, scratch) == 0) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 0);
        SDL_RenderClear(_renderer);
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
        // Copied as they are: a blended copy would hide a pixel's own alpha.
        SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(sdl, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdl, 255);
        const int w = texture->width(), h = texture->height();
        for (int gy = 0; gy < grid; ++gy) {
            const int y = static_cast<int>((gy + 0.5) * h / grid);
            for (int gx = 0; gx < grid; ++gx) {
                // Takes the pixel at the middle of each grid square: a width of 64 with a grid of
                // 4 samples columns 8, 24, 40 and 56. The result stays below the width, and a
                // texture smaller than the grid has pixels sampled more than once.
                const SDL_Rect from{static_cast<int>((gx + 0.5) * w / grid), y, 1, 1};
                const SDL_Rect to{gx, gy, 1, 1};
                SDL_RenderCopy(_renderer, sdl, &from, &to);
            }
        }
        // sdl_texture sets the blend mode only when it uploads, so it has to be put back here or
        // later draws would lose their transparency.
        SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
        samples = read_pixels();
    }
    // Done whether or not the switch worked. The scratch texture is destroyed only once it is no
    // longer the target.
    SDL_SetRenderTarget(_renderer, previous);
    apply_clip();
    SDL_DestroyTexture(scratch);
    return samples;
}

// Only for render targets, as other textures cannot be bound for reading. A view that was never
// painted reads as fully transparent, because sdl_texture clears a new target.
std::optional<Image> SdlPainter::read_texture(const std::shared_ptr<const Texture>& texture) {
    if (!_renderer || !texture || !texture->is_render_target()) return std::nullopt;
    SDL_Texture* sdl = sdl_texture(texture);
    if (!sdl) return std::nullopt;
    SDL_Texture* previous = SDL_GetRenderTarget(_renderer);
    SDL_SetRenderTarget(_renderer, sdl);
    auto image = read_pixels();
    SDL_SetRenderTarget(_renderer, previous);
    apply_clip();
    return image;
}

}  // namespace velmora::engine
